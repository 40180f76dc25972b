#pragma once
// framework.PassFailCommand: a command judged pass or fail. DoRun runs DoPassFailRun; a false answer fails
// the command (the status text stays what the run set). The pass/fail state (0 none, 1 passed, 2 failed)
// is the run's to set; Reset sets it to 0 through DoReset.
#include "kelhost/Command.h"

namespace kel {
namespace framework {

class CPassFailCommand : public CCommand {
 public:
  static constexpr ClassId CLASS_ID = 0x6000;
  static constexpr PropId PROP_PASS_FAIL_STATE = 0x6001;  // u8, EnumPassFailState

  enum EnumPassFailState : uint8_t {
    PASS_FAIL_STATE_NONE = 0,
    PASS_FAIL_STATE_PASSED = 1,
    PASS_FAIL_STATE_FAILED = 2
  };

  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override;

  void SetPassFailState(uint8_t state) { Set(PROP_PASS_FAIL_STATE, state); }
  uint8_t GetPassFailState() const { return Get<uint8_t>(PROP_PASS_FAIL_STATE); }

  void DoRun() override;
  bool DoReset() override;
  // The work. This base has none to do: it fails with "<class> has nothing to run".
  virtual bool DoPassFailRun();
};

}  // namespace framework
}  // namespace kel
