// Finding a port's result objects: which existing object is taken, and when a new one is made.
#include <gtest/gtest.h>

#include <cstdint>

#include "ResultsFixture.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/ScriptableCreator.h"
#include "results/ExternalDeviceVmwareCpuResults.h"
#include "results/ExternalDeviceVmwareResults.h"
#include "results/ResultLookup.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::ParentChild;
using ::kel::framework::ResultChild;

class ResultLookup : public edc_results_test::ProjectFixture {
 protected:
  ::kel::core::CExternalDevicePort* Port() {
    // Each call makes a new device, so the port it returns carries no results from an earlier
    // case. A null return means the setup failed, which the tests catch with ASSERT_NE.
    auto* device = AddDevice({"p1"});
    if (device == nullptr || device->GetPorts().empty()) return nullptr;
    return device->GetPorts()[0];
  }
};

TEST_F(ResultLookup, SingleResultTakesTheResultChildAndAdoptsAPlainChildOnlyWhenAsked) {
  // Each case describes what exists before the lookup and which object must come back: the plain
  // child, the result child or a new one. Exactly one of the three expectations is true in each
  // row.
  constexpr auto kClass = CExternalDeviceVmwareResults::CLASS_ID;
  struct Case {
    const char* what;
    bool plainChild;   // a child of the class exists that is no result child
    bool resultChild;  // a result child of the class exists
    AdoptChild adopt;
    bool expectPlain, expectResult, expectNew;
  };
  const Case cases[] = {
      {"nothing yet", false, false, AdoptChild::Yes, false, false, true},
      {"nothing yet, no adoption", false, false, AdoptChild::No, false, false, true},
      {"plain child adopted", true, false, AdoptChild::Yes, true, false, false},
      {"plain child left alone", true, false, AdoptChild::No, false, false, true},
      {"result child first", true, true, AdoptChild::Yes, false, true, false},
      {"result child, no adoption", true, true, AdoptChild::No, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* port = Port();
    ASSERT_NE(port, nullptr);
    CScriptable* plain = c.plainChild ? CScriptableCreator::Create(kClass, port) : nullptr;
    // When both exist, the plain child is made first. A lookup that took the first child of the
    // class would return the wrong one in the last two cases.
    CScriptable* result = c.resultChild ? CScriptableCreator::Create(kClass, port) : nullptr;
    if (result != nullptr) port->AddObject(result, ResultChild);
    // Counted after the setup, through ParentChild, so result children are included too. With a
    // plain child left alone, the count goes from 1 to 2.
    const std::size_t before = port->GetObjects(kClass, ParentChild).size();

    CScriptable* found = FindOrMakeResultChild(*port, kClass, c.adopt);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found == plain && plain != nullptr, c.expectPlain);
    EXPECT_EQ(found == result && result != nullptr, c.expectResult);
    EXPECT_EQ(port->GetObjects(kClass, ParentChild).size(), before + (c.expectNew ? 1 : 0));
    // Whatever the lookup returned must now be linked as a result child, including a plain child
    // it adopted and an object it has just made.
    EXPECT_EQ(port->GetObject(kClass, ResultChild), c.expectResult ? result : found);
    EXPECT_EQ(FindOrMakeResultChild(*port, kClass, c.adopt), found) << "a second lookup takes the same";
  }
}

TEST_F(ResultLookup, KeyedResultTakesTheLastWithTheIdOrMakesOne) {
  using Cpu = CExternalDeviceVmwareCpuResults;
  auto* port = Port();
  ASSERT_NE(port, nullptr);
  Cpu* made[3] = {};
  for (int i = 0; i < 3; ++i) {
    made[i] = CScriptableCreator::CreateT<Cpu>(port);
    ASSERT_NE(made[i], nullptr);
    // The ids become 4, 7 and 7. The shared 7 shows which of two matches wins.
    made[i]->SetCpuId(i == 0 ? 4 : 7);
    port->AddObject(made[i], ResultChild);
  }
  // A plain child with the id is no result and is never taken.
  Cpu* plain = CScriptableCreator::CreateT<Cpu>(port);
  ASSERT_NE(plain, nullptr);
  plain->SetCpuId(9);

  // Starts as true so that the check for false proves the lookup wrote the flag itself.
  bool created = true;
  // Both made[1] and made[2] carry id 7, and the later one must be returned.
  EXPECT_EQ(FindOrMakeResultChildById<Cpu>(*port, 7, &Cpu::GetCpuId, &Cpu::SetCpuId, created), made[2]);
  EXPECT_FALSE(created);
  EXPECT_EQ(FindOrMakeResultChildById<Cpu>(*port, 4, &Cpu::GetCpuId, &Cpu::SetCpuId, created), made[0]);
  EXPECT_FALSE(created);

  // The plain child has id 9 but lacks the ResultChild link. The lookup therefore makes a new
  // object and stores 9 in it through the setter it was given.
  Cpu* fresh = FindOrMakeResultChildById<Cpu>(*port, 9, &Cpu::GetCpuId, &Cpu::SetCpuId, created);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(created);
  EXPECT_NE(fresh, plain);
  EXPECT_EQ(fresh->GetCpuId(), 9u);
  // The three linked at the start plus the new one give 4. The plain child would show up here as a
  // fifth if it had been linked along the way.
  EXPECT_EQ(port->GetObjects(Cpu::CLASS_ID, ResultChild).size(), 4u);
}

}  // namespace
}  // namespace configurator
}  // namespace kel
