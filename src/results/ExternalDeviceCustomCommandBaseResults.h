#pragma once
// Abstract base of the results of custom commands, custom polling and recorded-file runs: a timestamp and
// ten result columns, 1-5 numeric and 6-10 text. Result objects are owned by the host under their session
// or dummy device; used under the task hold.
#include <cstdint>
#include <string>
#include <vector>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyAccessors.h"
#include "kelhost/Result.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceCustomCommandBaseResults : public ::kel::framework::CResult {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31005000;
  static constexpr ::kel::framework::PropId REL_RESULT_PARENT_CONFIG = 0x31005001;
  static constexpr ::kel::framework::PropId PROP_TIMESTAMP = 0x31005002;
  // Column n has the id PROP_COLUMN1 + n - 1.
  static constexpr ::kel::framework::PropId PROP_COLUMN1 = 0x31005003;
  static constexpr ::kel::framework::PropId PROP_COLUMN2 = 0x31005004;
  static constexpr ::kel::framework::PropId PROP_COLUMN3 = 0x31005005;
  static constexpr ::kel::framework::PropId PROP_COLUMN4 = 0x31005006;
  static constexpr ::kel::framework::PropId PROP_COLUMN5 = 0x31005007;
  static constexpr ::kel::framework::PropId PROP_COLUMN6 = 0x31005008;
  static constexpr ::kel::framework::PropId PROP_COLUMN7 = 0x31005009;
  static constexpr ::kel::framework::PropId PROP_COLUMN8 = 0x3100500A;
  static constexpr ::kel::framework::PropId PROP_COLUMN9 = 0x3100500B;
  static constexpr ::kel::framework::PropId PROP_COLUMN10 = 0x3100500C;

  ~CExternalDeviceCustomCommandBaseResults() override = default;

  // Stores `value` in column `columnIndex` + 1 (0 -> Column1, 9 -> Column10). The numeric columns take the
  // value only when the whole text is a number, and otherwise keep what they held; the text columns store
  // it unchanged. Callers pass 0-9 and do any unit scaling first.
  virtual void SetCustomizedResult(uint16_t columnIndex, const std::string& value);
  // The columns of a command reply: entry i for i below `columnCount`, 10 and the number of entries. In
  // columns 1-5 an entry "<number>%" is stored as number / 100 (six significant digits); one whose text
  // before the "%" is not a number leaves its column as it was.
  void SetCommandColumns(uint16_t columnCount, const std::vector<std::string>& entries);

  EDC_PROPERTY_ACCESSORS(Timestamp, std::string, PROP_TIMESTAMP)

  EDC_PROPERTY_ACCESSORS(Column1, double, PROP_COLUMN1)
  EDC_PROPERTY_ACCESSORS(Column2, double, PROP_COLUMN2)
  EDC_PROPERTY_ACCESSORS(Column3, double, PROP_COLUMN3)
  EDC_PROPERTY_ACCESSORS(Column4, double, PROP_COLUMN4)
  EDC_PROPERTY_ACCESSORS(Column5, double, PROP_COLUMN5)

  EDC_PROPERTY_ACCESSORS(Column6, std::string, PROP_COLUMN6)
  EDC_PROPERTY_ACCESSORS(Column7, std::string, PROP_COLUMN7)
  EDC_PROPERTY_ACCESSORS(Column8, std::string, PROP_COLUMN8)
  EDC_PROPERTY_ACCESSORS(Column9, std::string, PROP_COLUMN9)
  EDC_PROPERTY_ACCESSORS(Column10, std::string, PROP_COLUMN10)

 protected:
  CExternalDeviceCustomCommandBaseResults() = default;
};

}  // namespace configurator
}  // namespace kel
