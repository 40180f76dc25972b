#pragma once
// framework.Command: a command of the sequencer. Execute runs Validate then DoRun on the calling thread; a
// CCommandErrorException or any other exception out of them fails the command with its text. The state
// and the status and error texts are readable afterwards. Under the task hold; a command runs on one
// thread at a time.
#include <string>

#include "kelhost/Scriptable.h"
#include "kelhost/ValidationContext.h"

namespace kel {
namespace framework {

class CCommand : public CScriptable {
 public:
  static constexpr ClassId CLASS_ID = 0x5000;
  static constexpr PropId PROP_STATE = 0x5001;       // u8, EnumCommandState
  static constexpr PropId PROP_STATUS = 0x5002;      // string
  static constexpr PropId PROP_ERROR_TEXT = 0x5003;  // string

  enum EnumCommandState : uint8_t {
    COMMAND_STATE_INIT = 0,
    COMMAND_STATE_RUNNING = 1,
    COMMAND_STATE_PASSED = 2,
    COMMAND_STATE_FAILED = 3,
  };

  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override;

  // false: validate and run to the end. true: validate only (the state stays INIT unless validation
  // fails). Returns true when the command passed (or, validating only, validated). Takes the task hold
  // for its duration. Executing a command that is already running throws CKelLogicError.
  bool Execute(bool validateOnly = false);
  // DoReset, then state INIT and empty texts. Returns DoReset's answer.
  bool Reset();

  EnumCommandState GetState() const { return static_cast<EnumCommandState>(Get<uint8_t>(PROP_STATE)); }
  bool IsPassed() const { return GetState() == COMMAND_STATE_PASSED; }
  bool IsFailed() const { return GetState() == COMMAND_STATE_FAILED; }
  void SetStatus(const std::string& text) { Set(PROP_STATUS, text); }
  std::string GetStatus() const { return Get<std::string>(PROP_STATUS); }
  // The text the command failed with; empty unless failed.
  std::string GetErrorText() const { return Get<std::string>(PROP_ERROR_TEXT); }

  // The context of the last Execute's validation.
  const CBaseValidationContext& GetValidationContext() const { return m_validation; }

  // --- Overridables ---
  // False fails the command with the status text it set, else with the context's messages.
  virtual bool Validate(CBaseValidationContext& ctx) {
    (void)ctx;
    return true;
  }
  // The work. This base has none to do: it fails with "<class> has nothing to run".
  virtual void DoRun();
  virtual bool DoReset() { return true; }

 private:
  void Fail(const std::string& text);
  CBaseValidationContext m_validation;
  bool m_running = false;
};

}  // namespace framework
}  // namespace kel
