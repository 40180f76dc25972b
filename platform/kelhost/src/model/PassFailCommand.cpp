/*
 * Defines an abstract command class whose outcome is a yes or no, with a read-only output property
 * that holds None, Passed or Failed. DoRun turns the boolean of DoPassFailRun into the exception a
 * failed command reports, and DoReset puts the state back to None. DoRun does not set the state
 * itself.
 */
#include "kelhost/PassFailCommand.h"

#include "model/HostClassDef.h"

namespace kel {
namespace framework {

namespace {

const TagEntry kPassFailTags[] = {{"name", "framework.PassFailCommand"},
                                  {"id", "0x6000"},
                                  {"baseClass", "framework.Command"},
                                  {"canCreate", "false"},
                                  {nullptr, nullptr}};
const TagEntry kPassFailStateTags[] = {{"name", "PassFailState"},
                                       {"id", "0x6001"},
                                       {"type", "u8"},
                                       {"enumName", "EnumPassFailState"},
                                       {"enumClassId", "0x6000"},
                                       {"default", "NONE"},
                                       {"category", "output"},
                                       {"isReadOnly", "true"},
                                       {"noSave", "true"},
                                       {"displayName", "Pass/Fail State"},
                                       {nullptr, nullptr}};
const MetaEnumerationEntry kPassFailEntries[] = {
    {"NONE", "None", 0}, {"PASSED", "Passed", 1}, {"FAILED", "Failed", 2}, {nullptr, nullptr, 0}};

// The comma expression builds the class definition during static initialisation instead of at
// first use; the stored true carries no information.
const bool s_registered = (CPassFailCommand::GetMetaClassStatic(), true);

}  // namespace

const CMetaClass& CPassFailCommand::GetMetaClassStatic() {
  // Evaluating the base's GetMetaClassStatic() as an argument builds the base definition first, so
  // the initialisation order of the source files does not matter.
  static HostClassDef def(kPassFailTags, &CCommand::GetMetaClassStatic(), AbstractCreator("CPassFailCommand"),
                          {{kPassFailStateTags, {}}}, {},
                          {MetaEnumerationInfo("EnumPassFailState", kPassFailEntries)});
  return def.Get();
}

const CMetaClass& CPassFailCommand::GetMetaClass() const { return GetMetaClassStatic(); }

void CPassFailCommand::DoRun() {
  if (DoPassFailRun()) return;
  // The status text wins if there is one; a command named Check with an empty status reports
  // "Command Check failed".
  std::string text = GetStatus();
  throw CCommandErrorException(text.empty() ? "Command " + GetName() + " failed" : text);
}

bool CPassFailCommand::DoReset() {
  SetPassFailState(PASS_FAIL_STATE_NONE);
  return true;
}

// Throws instead of returning false, so a class without its own run is reported by class name and
// not as an ordinary failed check.
bool CPassFailCommand::DoPassFailRun() {
  throw CCommandErrorException(GetMetaClass().GetName() + " has nothing to run");
}

}  // namespace framework
}  // namespace kel
