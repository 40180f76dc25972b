#pragma once
// Abstract base of the results of custom commands, custom polling and recorded-file runs: a timestamp and
// ten result columns, 1-5 numeric and 6-10 text. Result objects are owned by the host under their session
// or dummy device; used under the task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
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

  void SetTimestamp(const std::string& value) { Set(PROP_TIMESTAMP, value); }
  std::string GetTimestamp() const { return Get<std::string>(PROP_TIMESTAMP); }

  void SetColumn1(double value) { Set(PROP_COLUMN1, value); }
  double GetColumn1() const { return Get<double>(PROP_COLUMN1); }
  void SetColumn2(double value) { Set(PROP_COLUMN2, value); }
  double GetColumn2() const { return Get<double>(PROP_COLUMN2); }
  void SetColumn3(double value) { Set(PROP_COLUMN3, value); }
  double GetColumn3() const { return Get<double>(PROP_COLUMN3); }
  void SetColumn4(double value) { Set(PROP_COLUMN4, value); }
  double GetColumn4() const { return Get<double>(PROP_COLUMN4); }
  void SetColumn5(double value) { Set(PROP_COLUMN5, value); }
  double GetColumn5() const { return Get<double>(PROP_COLUMN5); }

  void SetColumn6(const std::string& value) { Set(PROP_COLUMN6, value); }
  std::string GetColumn6() const { return Get<std::string>(PROP_COLUMN6); }
  void SetColumn7(const std::string& value) { Set(PROP_COLUMN7, value); }
  std::string GetColumn7() const { return Get<std::string>(PROP_COLUMN7); }
  void SetColumn8(const std::string& value) { Set(PROP_COLUMN8, value); }
  std::string GetColumn8() const { return Get<std::string>(PROP_COLUMN8); }
  void SetColumn9(const std::string& value) { Set(PROP_COLUMN9, value); }
  std::string GetColumn9() const { return Get<std::string>(PROP_COLUMN9); }
  void SetColumn10(const std::string& value) { Set(PROP_COLUMN10, value); }
  std::string GetColumn10() const { return Get<std::string>(PROP_COLUMN10); }

 protected:
  CExternalDeviceCustomCommandBaseResults() = default;
};

}  // namespace configurator
}  // namespace kel
