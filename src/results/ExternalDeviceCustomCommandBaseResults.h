#pragma once
// Abstract base of the results of custom commands, custom polling and recorded-file runs: a timestamp and
// ten result columns, 1-5 numeric and 6-10 text. Result objects are owned by the host under their session
// or dummy device; used under the task hold.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h). Column n has the id
// 0x31005002 + n: 1-5 numeric, 6-10 text.
#define EDC_CUSTOM_COMMAND_BASE_RESULTS_PROPERTIES(VALUE, LIST)                           \
  VALUE(Timestamp, PROP_TIMESTAMP, std::string, 0x31005002, Result("Timestamp", "0"), {}, \
        kResultPropertyAttributes)                                                        \
  EDC_NUMERIC_COLUMN_(VALUE, 1)                                                           \
  EDC_NUMERIC_COLUMN_(VALUE, 2)                                                           \
  EDC_NUMERIC_COLUMN_(VALUE, 3)                                                           \
  EDC_NUMERIC_COLUMN_(VALUE, 4)                                                           \
  EDC_NUMERIC_COLUMN_(VALUE, 5)                                                           \
  EDC_TEXT_COLUMN_(VALUE, 6)                                                              \
  EDC_TEXT_COLUMN_(VALUE, 7)                                                              \
  EDC_TEXT_COLUMN_(VALUE, 8)                                                              \
  EDC_TEXT_COLUMN_(VALUE, 9)                                                              \
  EDC_TEXT_COLUMN_(VALUE, 10)

#define EDC_NUMERIC_COLUMN_(VALUE, n)                      \
  VALUE(Column##n, PROP_COLUMN##n, double, 0x31005002 + n, \
        Result("Column" #n "(Numerical Value Only)", "0"), {}, kResultPropertyAttributes)
#define EDC_TEXT_COLUMN_(VALUE, n)                                                           \
  VALUE(Column##n, PROP_COLUMN##n, std::string, 0x31005002 + n, Result("Column" #n, ""), {}, \
        kResultPropertyAttributes)

class EDC_API CExternalDeviceCustomCommandBaseResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31005000;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_CONFIG = 0x31005001;
  EDC_PROPERTY_MEMBERS(EDC_CUSTOM_COMMAND_BASE_RESULTS_PROPERTIES)

  ~CExternalDeviceCustomCommandBaseResults() override = default;

  // Stores `value` in column `columnIndex` + 1 (0 -> Column1, 9 -> Column10). The numeric columns take the
  // value only when the whole text is a number, and otherwise keep what they held; the text columns store
  // it unchanged. Callers pass 0-9 and do any unit scaling first.
  virtual void SetCustomizedResult(uint16_t columnIndex, const std::string& value);
  // The columns of a command reply: entry i for i below `columnCount`, 10 and the number of entries. In
  // columns 1-5 an entry "<number>%" is stored as number / 100 (six significant digits); one whose text
  // before the "%" is not a number leaves its column as it was.
  void SetCommandColumns(uint16_t columnCount, const std::vector<std::string>& entries);

 protected:
  CExternalDeviceCustomCommandBaseResults() = default;
};

}  // namespace configurator
}  // namespace kel
