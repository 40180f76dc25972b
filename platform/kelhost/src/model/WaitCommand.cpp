/*
 * Defines a command that sleeps for its WaitTime in seconds and then reports that time as its
 * status, together with the metaclass that describes it.
 */
#include "kelhost/WaitCommand.h"

#include <chrono>
#include <thread>

#include "kelhost/TaskManager.h"
#include "model/HostClassDef.h"

namespace kel {
namespace framework {

namespace {

const TagEntry kWaitTags[] = {{"name", "framework.WaitCommand"},
                              {"id", "0xB000"},
                              {"baseClass", "framework.Command"},
                              {"canCreate", "true"},
                              {"displayName", "Wait"},
                              {nullptr, nullptr}};
const TagEntry kWaitTimeTags[] = {{"name", "WaitTime"},  {"id", "0xB001"},
                                  {"type", "u32"},       {"default", "1"},
                                  {"category", "input"}, {"displayName", "Wait Time (second)"},
                                  {nullptr, nullptr}};

// Builds the class definition during static initialisation instead of at the first use.
const bool s_registered = (CWaitCommand::GetMetaClassStatic(), true);

}  // namespace

const CMetaClass& CWaitCommand::GetMetaClassStatic() {
  static HostClassDef def(kWaitTags, &CCommand::GetMetaClassStatic(), [] { return new CWaitCommand(); },
                          {{kWaitTimeTags, {}}}, {});
  return def.Get();
}

const CMetaClass& CWaitCommand::GetMetaClass() const { return GetMetaClassStatic(); }

void CWaitCommand::DoRun() {
  // Read before the hold is released, so the status reports the time really slept even if the
  // property changes meanwhile.
  const uint32_t seconds = GetWaitTime();
  {
    // Other threads can take the task hold during the sleep. The inner scope ends before
    // SetStatus, so the hold is back by then.
    CCtmReverseLock release;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
  }
  SetStatus("Waited " + std::to_string(seconds) + " s");
}

}  // namespace framework
}  // namespace kel
