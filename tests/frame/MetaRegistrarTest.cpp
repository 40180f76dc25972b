// Faulty tables are refused with a text naming the fault, before anything reaches the host's registries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/MetaRegistrar.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using ::kel::framework::CKelLogicError;
using ::kel::framework::CMetaClassManager;
using ::kel::framework::CScriptable;

// Shared by the refused classes. Their property ids are this value plus 1, which is why 0x7E001001
// appears in an expected text.
constexpr uint32_t kTestClassId = 0x7E001000;

// The valid starting point: five tags, closed by a null pair that ends the table. The faulty class
// tables below each depart from it in one place, so that a case can fail for one reason alone.
const TagEntry kGoodClass[] = {{"name", "FrameTestClass"}, {"baseClass", "framework.Scriptable"},
                               {"canCreate", "true"},      {"isInternal", "false"},
                               {"noSave", "false"},        {nullptr, nullptr}};
// All required tags are present, plus one the registrar does not know.
const TagEntry kUnknownKey[] = {{"name", "FrameTestClass"}, {"baseClass", "framework.Scriptable"},
                                {"canCreate", "true"},      {"isInternal", "false"},
                                {"noSave", "false"},        {"isSaved", "true"},
                                {nullptr, nullptr}};
// Like the good table but without noSave.
const TagEntry kMissingKey[] = {{"name", "FrameTestClass"},
                                {"baseClass", "framework.Scriptable"},
                                {"canCreate", "true"},
                                {"isInternal", "false"},
                                {nullptr, nullptr}};
// The second noSave has a different value from the first; the registrar has to refuse it and not
// pick one of the two.
const TagEntry kRepeatedKey[] = {{"name", "FrameTestClass"}, {"baseClass", "framework.Scriptable"},
                                 {"canCreate", "true"},      {"isInternal", "false"},
                                 {"noSave", "false"},        {"noSave", "true"},
                                 {nullptr, nullptr}};
// Well formed in itself. The fault shows when baseClass is compared with the meta-class passed to
// the constructor, which is that of CScriptable.
const TagEntry kWrongBase[] = {{"name", "FrameTestClass"}, {"baseClass", "framework.Command"},
                               {"canCreate", "true"},      {"isInternal", "false"},
                               {"noSave", "false"},        {nullptr, nullptr}};

// The type tag is absent. The expected text names this property by its id, not as Count.
const TagEntry kNoType[] = {{"name", "Count"},
                            {"minOccurs", "1"},
                            {"maxOccurs", "1"},
                            {"category", "input"},
                            {"onModifyNotifyMode", "none"},
                            {nullptr, nullptr}};
// The tags are complete here; the fault comes from kPropMissingEnum, which ties the property to an
// enumeration the class table does not have.
const TagEntry kEnumProp[] = {{"name", "Mode"},
                              {"type", "u8"},
                              {"default", "ON"},
                              {"minOccurs", "1"},
                              {"maxOccurs", "1"},
                              {"category", "input"},
                              {"onModifyNotifyMode", "none"},
                              {nullptr, nullptr}};
// A valid property, used with a wrong attribute in the refusal cases and without attributes in the
// ordering test.
const TagEntry kFlagProp[] = {
    {"name", "Flag"},   {"type", "bool"},      {"default", "false"},           {"minOccurs", "1"},
    {"maxOccurs", "1"}, {"category", "input"}, {"onModifyNotifyMode", "none"}, {nullptr, nullptr}};

// A valid property whose default of 7 is looked up in the ordering test's default store.
const TagEntry kCount[] = {{"name", "Count"},
                           {"type", "u32"},
                           {"default", "7"},
                           {"minOccurs", "1"},
                           {"maxOccurs", "1"},
                           {"category", "input"},
                           {"onModifyNotifyMode", "none"},
                           {nullptr, nullptr}};

const PropertyDef kPropNoType[] = {{kTestClassId + 1, kNoType, {}, {}}};
// Refers to EnumMode by name, while the class table it is used with has an empty list of
// enumerations.
const PropertyDef kPropMissingEnum[] = {{kTestClassId + 1, kEnumProp, {"EnumMode"}, {}}};
// Sequenceable is accepted on a class, as kShuffled shows, so what is refused is its place and not
// its value.
const AttributeDef kClassAttrOnProperty[] = {{Attr::Sequenceable, "true"}};
const PropertyDef kPropClassAttr[] = {{kTestClassId + 1, kFlagProp, {}, kClassAttrOnProperty}};
const AttributeDef kBadBool[] = {{Attr::RequireApplyToIL, "yes"}};
const AttributeDef kPropertyAttrOnClass[] = {{Attr::PropertyDescription, "text"}};
// Two different values for one attribute, so neither could be dropped as a mere duplicate.
const AttributeDef kTwice[] = {{Attr::CommandCategory, "a"}, {Attr::CommandCategory, "b"}};

TEST(MetaRegistrar, FaultyTablesAreRefusedBeforeRegistration) {
  // In each table the first entry holds the class tags, the third the properties and the last the
  // class attributes. The expected text is compared in full, so rewording a message in the
  // registrar means changing it here too.
  const struct {
    const char* what;
    ClassTable table;
    // True in the mismatch case alone, where it contradicts the canCreate tag of the good table.
    bool abstract;
    const char* text;
  } cases[] = {
      {"unknown key", {kUnknownKey, {}, {}, {}, {}}, false, "class 0x7E001000: unknown tag isSaved"},
      {"missing key", {kMissingKey, {}, {}, {}, {}}, false, "class 0x7E001000: missing tag noSave"},
      {"repeated key", {kRepeatedKey, {}, {}, {}, {}}, false, "class 0x7E001000: tag noSave given twice"},
      {"abstract mismatch",
       {kGoodClass, {}, {}, {}, {}},
       true,
       "class FrameTestClass: canCreate is true but the class is defined as abstract"},
      {"wrong base",
       {kWrongBase, {}, {}, {}, {}},
       false,
       "class FrameTestClass: baseClass framework.Command is not the base meta-class framework.Scriptable"},
      {"property without type",
       {kGoodClass, {}, kPropNoType, {}, {}},
       false,
       "class FrameTestClass: property 0x7E001001: missing tag type"},
      {"missing enumeration",
       {kGoodClass, {}, kPropMissingEnum, {}, {}},
       false,
       "class FrameTestClass, property Mode: no enumeration EnumMode in class 0x7E001000"},
      {"class attribute on a property",
       {kGoodClass, {}, kPropClassAttr, {}, {}},
       false,
       "class FrameTestClass, property Flag: a class attribute on a property"},
      {"bad bool attribute",
       {kGoodClass, {}, {}, {}, kBadBool},
       false,
       "class FrameTestClass: a bool attribute takes \"true\" or \"false\", not \"yes\""},
      {"property attribute on the class",
       {kGoodClass, {}, {}, {}, kPropertyAttrOnClass},
       false,
       "class FrameTestClass: a property attribute on the class"},
      {"attribute twice",
       {kGoodClass, {}, {}, {}, kTwice},
       false,
       "class FrameTestClass: a class attribute given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // The constructor itself does the checking and throws, so no object comes into being. The
      // factory returning null and the empty deleter merely fill the parameters.
      CStaticMetaClass meta(
          kTestClassId, c.table, CScriptable::GetMetaClassStatic(), c.abstract,
          [] { return static_cast<CScriptable*>(nullptr); }, [](CScriptable*) {});
      FAIL() << "accepted";
    } catch (const CKelLogicError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    // Every case uses the same id and name, so a class left registered by a refused table would
    // show up here, both by id and by name.
    EXPECT_EQ(CMetaClassManager::Instance().GetClass(kTestClassId), nullptr);
    EXPECT_EQ(CMetaClassManager::Instance().GetClass("FrameTestClass"), nullptr);
  }
}

// Has a name and id of its own because this table is accepted and really registered; sharing the
// name above would break the checks that FrameTestClass is absent.
const TagEntry kOrderedClass[] = {{"name", "FrameTestOrderedClass"},
                                  {"baseClass", "framework.Scriptable"},
                                  {"canCreate", "true"},
                                  {"isInternal", "true"},
                                  {"noSave", "true"},
                                  {nullptr, nullptr}};
// The expected order is Sequenceable, CommandCategory, CommandDescription, RequireApplyToIL, which
// are the third, fourth, second and first entries here. Keeping the table's order would therefore
// fail.
const AttributeDef kShuffled[] = {{Attr::RequireApplyToIL, "true"},
                                  {Attr::CommandDescription, "Does it."},
                                  {Attr::Sequenceable, "false"},
                                  {Attr::CommandCategory, "Device Vantor"}};
// The ids run downwards, 0x7E002002 before 0x7E002001, so the test can tell table order from
// sorting by id. Properties keep the table's order, unlike class attributes.
const PropertyDef kTwoProperties[] = {{0x7E002002, kFlagProp, {}, {}}, {0x7E002001, kCount, {}, {}}};

TEST(MetaRegistrar, ClassAttributesFollowTheFixedOrderWhateverTheTableOrder) {
  const ClassTable table = {kOrderedClass, {}, kTwoProperties, {}, kShuffled};
  // Static because the manager hands out the address of this meta-class, as checked below; a local
  // one would be gone when the test returns. It also means that repeating the test in one process
  // does not register the class again.
  static const CStaticMetaClass meta(
      0x7E002000, table, CScriptable::GetMetaClassStatic(), false, [] { return new CScriptable(); },
      [](CScriptable* obj) { delete obj; });
  std::vector<std::string> names;
  // Name and value are joined into one string each, so a single comparison covers order, values
  // and count.
  for (const auto* a : meta.Get().GetAttributes()) names.push_back(a->GetName() + "=" + a->ToString());
  EXPECT_EQ(names, (std::vector<std::string>{"Sequenceable=false", "CommandCategory=Device Vantor",
                                             "CommandDescription=Does it.", "RequireApplyToIL=true"}));
  ASSERT_EQ(meta.Get().GetProperties().size(), 2u);
  EXPECT_EQ(meta.Get().GetProperties()[0]->GetName(), "Flag");
  EXPECT_EQ(meta.Get().GetProperties()[1]->GetName(), "Count");
  EXPECT_EQ(CMetaClassManager::Instance().GetClass("FrameTestOrderedClass"), &meta.Get());
  ASSERT_NE(meta.Get().GetDefaultStore(), nullptr);
  // 0x7E002001 is the id of Count, the second property in the table, whose default tag is \"7\".
  EXPECT_EQ(meta.Get().GetDefaultStore()->Find(0x7E002001)->ToString(), "7");
  // The name property is not in this table and can only have come from the base class's store.
  EXPECT_TRUE(meta.Get().GetDefaultStore()->Contains(CScriptable::PROP_NAME));
}

}  // namespace
}  // namespace configurator
}  // namespace kel
