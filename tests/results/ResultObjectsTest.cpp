// The result classes: storing a column from text, the name tails of the VMware CPU and NIC results, and
// what the host's Clear leaves alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "kelhost/HandleRegistry.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"
#include "results/ExternalDeviceCustomNCommandResults.h"
#include "results/ExternalDeviceCustomPollingCommandResults.h"
#include "results/ExternalDevicePortResults.h"
#include "results/ExternalDeviceRunConfigCommandResults.h"
#include "results/ExternalDeviceVmwareCpuResults.h"
#include "results/ExternalDeviceVmwareNicResults.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::CTaskHold;

// Owns one object made without a parent and deletes it at the end.
template <typename T>
class Made {
 public:
  // Declare the CTaskHold before any Made in a test: locals are destroyed in reverse order, so
  // MarkDelete then runs while the hold is still in place.
  Made() : m_obj(CScriptableCreator::CreateT<T>()) {}
  ~Made() {
    if (m_obj != nullptr) m_obj->MarkDelete();
  }
  T* operator->() const { return m_obj; }
  T* get() const { return m_obj; }

 private:
  T* m_obj;
};

// Column values as text, for one comparison per case.
std::string ColumnText(const CExternalDeviceCustomCommandBaseResults& r, int column) {
  // Columns count from 1 and their property ids are consecutive, so column 10 is PROP_COLUMN1 + 9.
  return r.GetAsString(CExternalDeviceCustomCommandBaseResults::PROP_COLUMN1 + column - 1);
}

TEST(CustomizedResult, StoresNumbersInNumericColumnsAndTextInTextColumns) {
  CTaskHold hold;
  struct Case {
    uint16_t index;
    const char* text;
    double numeric;        // expected numeric column value (columns 1-5)
    const char* expected;  // expected text column value (columns 6-10)
  };
  // The numeric columns start at 7 so that "left unchanged" is visible.
  const Case cases[] = {
      {0, "12.5", 12.5, nullptr},
      {0, "12.5x", 7, nullptr},
      {0, "", 7, nullptr},
      {1, " 3", 7, nullptr},
      {2, "-4e2", -400, nullptr},
      {3, "abc", 7, nullptr},
      {4, "0.125", 0.125, nullptr},
      {5, "up", 0, "up"},
      {6, "007", 0, "007"},
      {7, "12.5x", 0, "12.5x"},
      {8, "", 0, ""},
      {9, "last col", 0, "last col"},
  };
  // Text goes into a numeric column only if the whole of it is a number: "-4e2" gives -400, while
  // "12.5x", " 3" and the empty string leave the 7 in place. Text columns take the text as it
  // stands, so "007" keeps its zeros.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("index ") + std::to_string(c.index) + " text '" + c.text + "'");
    // A new object for each case keeps one case's stored value from reaching the next one's
    // unchanged-column check.
    Made<CExternalDeviceCustom1CommandResults> r;
    ASSERT_NE(r.get(), nullptr);
    for (int col = 1; col <= 5; ++col)
      r->Set(CExternalDeviceCustomCommandBaseResults::PROP_COLUMN1 + col - 1, 7.0);
    // Column 9 starts non-empty so that index 8 with an empty text shows a real write: "before"
    // must become "", where a numeric column would have kept its old value.
    r->SetColumn9("before");
    r->SetCustomizedResult(c.index, c.text);
    const int column = c.index + 1;
    if (column <= 5) {
      EXPECT_DOUBLE_EQ(r->Get<double>(CExternalDeviceCustomCommandBaseResults::PROP_COLUMN1 + c.index),
                       c.numeric);
    } else {
      EXPECT_EQ(ColumnText(*r.get(), column), c.expected);
    }
    // No other column moved.
    for (int other = 1; other <= 10; ++other) {
      if (other == column) continue;
      if (other <= 5) {
        EXPECT_DOUBLE_EQ(r->Get<double>(CExternalDeviceCustomCommandBaseResults::PROP_COLUMN1 + other - 1), 7)
            << "column " << other;
      } else {
        EXPECT_EQ(ColumnText(*r.get(), other), other == 9 ? "before" : "") << "column " << other;
      }
    }
  }
}

TEST(CustomizedResult, WorksThroughTheBaseForEverySubclassAndIgnoresAnIndexPastTheLastColumn) {
  CTaskHold hold;
  Made<CExternalDeviceRunConfigCommandResults> run;
  Made<CExternalDeviceCustomPollingCommandResults> polling;
  // The casts give the braced list one element type. A failed creation stays null through the
  // cast, so the assertion below catches it.
  for (CExternalDeviceCustomCommandBaseResults* r :
       {static_cast<CExternalDeviceCustomCommandBaseResults*>(run.get()),
        static_cast<CExternalDeviceCustomCommandBaseResults*>(polling.get())}) {
    ASSERT_NE(r, nullptr);
    r->SetCustomizedResult(0, "1.5");
    r->SetCustomizedResult(9, "ten");
    EXPECT_DOUBLE_EQ(r->GetColumn1(), 1.5);
    EXPECT_EQ(r->GetColumn10(), "ten");
  }
  // 10 would be the id of run-config's own first relation; nothing may be written there.
  EXPECT_NO_THROW(run->SetCustomizedResult(10, "x"));
  // The largest index the 16-bit parameter can carry. Column 10 must still read "ten" afterwards,
  // so an index past the end is dropped, not clamped to the last column.
  EXPECT_NO_THROW(run->SetCustomizedResult(0xFFFF, "x"));
  EXPECT_EQ(run->GetInputFileName(), "");
  EXPECT_EQ(run->GetColumn10(), "ten");
}

TEST(NameTail, PrintsTheIdInFullAsUnsignedDecimal) {
  CTaskHold hold;
  Made<CExternalDeviceVmwareCpuResults> cpu;
  Made<CExternalDeviceVmwareNicResults> nic;
  cpu->SetCpuId(3);
  EXPECT_EQ(cpu->GetNameTail(), " (VMware CPU: 3)");
  // The largest 64-bit value exposes a signed conversion, which would print -1, and a cut to 32
  // bits, which would print 4294967295. The leading space belongs to the tail.
  cpu->SetCpuId(std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(cpu->GetNameTail(), " (VMware CPU: 18446744073709551615)");
  nic->SetNicId(0);
  EXPECT_EQ(nic->GetNameTail(), " (VMware NIC: 0)");
  nic->SetNicId(std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(nic->GetNameTail(), " (VMware NIC: 18446744073709551615)");
}

TEST(ResultClear, ResetsCountersButKeepsCpuAndNicIds) {
  CTaskHold hold;
  Made<CExternalDevicePortResults> port;
  // Fresh values are checked first, so the later checks show that Clear returns these fields to
  // the state they were created in, even from a negative counter.
  EXPECT_EQ(port->GetTimestamp(), "0");
  EXPECT_EQ(port->GetTotalTxCount(), 0);
  EXPECT_EQ(port->GetTotalRxRate(), 0);
  port->SetTimestamp("12:00");
  port->SetTotalTxCount(-5);
  port->SetTotalRxRate(99);
  port->Clear();
  EXPECT_EQ(port->GetTimestamp(), "0");
  EXPECT_EQ(port->GetTotalTxCount(), 0);
  EXPECT_EQ(port->GetTotalRxRate(), 0);

  Made<CExternalDeviceVmwareCpuResults> cpu;
  cpu->SetCpuId(4);
  cpu->SetAvgCpuMhzUsage(2400);
  cpu->Clear();
  // The id must survive because the name tail is built from it; a zeroed id would turn the tail
  // into that of CPU 0.
  EXPECT_EQ(cpu->GetCpuId(), 4u);
  EXPECT_EQ(cpu->GetAvgCpuMhzUsage(), 0u);

  Made<CExternalDeviceVmwareNicResults> nic;
  nic->SetNicId(2);
  nic->SetTotalRxPackets(10);
  nic->Clear();
  EXPECT_EQ(nic->GetNicId(), 2u);
  EXPECT_EQ(nic->GetTotalRxPackets(), 0u);

  Made<CExternalDeviceCustom1CommandResults> custom;
  // Index 0 fills a numeric column and index 5 a text column; clearing gives 0 for the first and
  // empty text for the second.
  custom->SetCustomizedResult(0, "2");
  custom->SetCustomizedResult(5, "x");
  custom->SetTimestamp("t");
  custom->Clear();
  EXPECT_EQ(custom->GetColumn1(), 0);
  EXPECT_EQ(custom->GetColumn6(), "");
  EXPECT_EQ(custom->GetTimestamp(), "0");
}

}  // namespace
}  // namespace configurator
}  // namespace kel
