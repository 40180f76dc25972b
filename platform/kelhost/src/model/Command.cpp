/*
 * Takes a command from INIT through RUNNING to PASSED or FAILED and records the outcome in its
 * State, Status and ErrorText properties. Execute validates first and then calls DoRun; an
 * exception from either step ends up as FAILED plus a text. Both steps may delete the command, so
 * Execute looks its own handle up again before it touches members afterwards.
 */
#include "kelhost/Command.h"

#include <functional>

#include "kelhost/HandleRegistry.h"
#include "kelhost/TaskManager.h"
#include "model/HostClassDef.h"

namespace kel {
namespace framework {

namespace {

// Tag tables carry no length, so the closing null pair has to stay last.
const TagEntry kCommandTags[] = {{"name", "framework.Command"},
                                 {"id", "0x5000"},
                                 {"baseClass", "framework.Scriptable"},
                                 {"canCreate", "false"},
                                 {nullptr, nullptr}};
const TagEntry kStateTags[] = {{"name", "State"},
                               {"id", "0x5001"},
                               {"type", "u8"},
                               {"enumName", "EnumCommandState"},
                               {"enumClassId", "0x5000"},
                               {"default", "INIT"},
                               {"category", "state"},
                               {"isReadOnly", "true"},
                               {"noSave", "true"},
                               {"displayName", "State"},
                               {nullptr, nullptr}};
const TagEntry kStatusTags[] = {{"name", "Status"},        {"id", "0x5002"},       {"type", "string"},
                                {"category", "state"},     {"isReadOnly", "true"}, {"noSave", "true"},
                                {"displayName", "Status"}, {nullptr, nullptr}};
const TagEntry kErrorTags[] = {{"name", "ErrorText"},         {"id", "0x5003"},       {"type", "string"},
                               {"category", "state"},         {"isReadOnly", "true"}, {"noSave", "true"},
                               {"displayName", "Error Text"}, {nullptr, nullptr}};
const MetaEnumerationEntry kStateEntries[] = {{"INIT", "Init", 0},
                                              {"RUNNING", "Running", 1},
                                              {"PASSED", "Passed", 2},
                                              {"FAILED", "Failed", 3},
                                              {nullptr, nullptr, 0}};

// Runs the getter during static initialization, so the class is registered without waiting for its
// first use.
const bool s_registered = (CCommand::GetMetaClassStatic(), true);

}  // namespace

const CMetaClass& CCommand::GetMetaClassStatic() {
  static HostClassDef def(kCommandTags, &CScriptable::GetMetaClassStatic(), AbstractCreator("CCommand"),
                          {{kStateTags, {}}, {kStatusTags, {}}, {kErrorTags, {}}}, {},
                          {MetaEnumerationInfo("EnumCommandState", kStateEntries)});
  return def.Get();
}

const CMetaClass& CCommand::GetMetaClass() const { return GetMetaClassStatic(); }

void CCommand::DoRun() { throw CCommandErrorException(GetMetaClass().GetName() + " has nothing to run"); }

// Writes both texts before the state, so code that sees FAILED already finds the reason in place.
void CCommand::Fail(const std::string& text) {
  Set(PROP_ERROR_TEXT, text);
  SetStatus(text);
  Set(PROP_STATE, static_cast<uint8_t>(COMMAND_STATE_FAILED));
}

// Returns true when DoRun finished without throwing, or when validation alone was asked for and
// succeeded. A call made while the command is already running throws instead of returning false,
// and leaves the running call's state alone.
bool CCommand::Execute(bool validateOnly) {
  CTaskHold hold;
  if (m_running) throw CKelLogicError("Command " + GetName() + " is already running");
  const StcHandle self = GetObjectHandle();
  // Captures the handle by value, so the check works after the object is gone. An object without a
  // handle cannot be looked up and counts as alive.
  auto alive = [self] { return self == NULL_STCHANDLE || CHandleRegistry::Instance().Find(self); };
  m_running = true;
  // Clears m_running on each way out, exceptions included, but only while the object exists,
  // because flag refers to its member.
  struct Running {
    bool& flag;
    std::function<bool()> alive;
    ~Running() {
      if (alive()) flag = false;
    }
  } running{m_running, alive};

  Set(PROP_ERROR_TEXT, std::string());
  SetStatus(std::string());
  m_validation.Clear();
  try {
    Set(PROP_STATE, static_cast<uint8_t>(COMMAND_STATE_RUNNING));
    if (!Validate(m_validation)) {
      if (!alive()) return false;
      // Picks the first text that is not empty: the status left by Validate, then the collected
      // validation errors, then a generic sentence.
      std::string text = GetStatus();
      if (text.empty()) text = m_validation.GetErrorText();
      if (text.empty()) text = "Validation of " + GetName() + " failed";
      Fail(text);
      return false;
    }
    if (validateOnly) {
      // Back to INIT, since nothing was run and PASSED would claim otherwise.
      Set(PROP_STATE, static_cast<uint8_t>(COMMAND_STATE_INIT));
      return true;
    }
    DoRun();
    // A command deleted during DoRun still counts as a success, but its state can no longer be
    // written.
    if (!alive()) return true;
    Set(PROP_STATE, static_cast<uint8_t>(COMMAND_STATE_PASSED));
    return true;
  } catch (const std::exception& e) {
    if (alive()) Fail(e.what());
  } catch (...) {
    if (alive()) Fail("Command " + GetName() + " failed with an unknown exception");
  }
  return false;
}

// The properties are reset even if DoReset returns false; the caller gets that result. If DoReset
// throws, they keep their values.
bool CCommand::Reset() {
  bool ok = DoReset();
  Set(PROP_STATE, static_cast<uint8_t>(COMMAND_STATE_INIT));
  SetStatus(std::string());
  Set(PROP_ERROR_TEXT, std::string());
  return ok;
}

}  // namespace framework
}  // namespace kel
