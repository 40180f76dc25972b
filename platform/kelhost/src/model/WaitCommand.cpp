#include "kelhost/WaitCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "kelhost/ConditionalEvent.h"
#include "kelhost/Exceptions.h"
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
  const uint32_t seconds = GetWaitTime();
  const auto started = std::chrono::steady_clock::now();
  int waited = CConditionalEvent::kTimedOut;
  {
    CCtmReverseLock release;
    // Nothing signals it: only the time or the host's interrupt ends the wait.
    CConditionalEvent never;
    const uint64_t ms = static_cast<uint64_t>(seconds) * 1000u;
    waited = never.WaitInterruptible(static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX)));
  }
  if (waited == CConditionalEvent::kInterrupted) {
    const auto done =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    throw CCommandErrorException("interrupted after " + std::to_string(done.count()) + " s of " +
                                 std::to_string(seconds) + " s");
  }
  SetStatus("Waited " + std::to_string(seconds) + " s");
}

}  // namespace framework
}  // namespace kel
