/*
 * Turns the progress of a run into listener events and hands each event to the listeners in their
 * list order. Started sets the log position, StepEnded sends what was logged since then followed
 * by the result rows and the step's end, and Ended sends the remaining lines and the closing
 * event. m_linesSent carries the position between these calls, so Started has to come first. Each
 * is the one path to the listeners, and it drops a listener that throws.
 */
#include "RunFeed.h"

#include <chrono>
#include <stdexcept>

#include "Console.h"
#include "PropertyAccess.h"
#include "Report.h"
#include "ResultValues.h"
#include "SecretMask.h"
#include "kelhost/Result.h"

namespace edc_host {

using kel::framework::CMetaProperty;
using kel::framework::CScriptable;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::vector<ResultRecord> ResultRecords(const std::vector<CScriptable*>& objects, const SecretMask& mask) {
  std::vector<ResultRecord> out;
  for (const CScriptable* obj : objects) {
    // Deleted objects can still be in the list and are passed over. The pointers themselves are
    // not checked, so the list must hold no null.
    if (!obj->IsTypeOf(kel::framework::CResult::CLASS_ID) || obj->IsDeleted()) continue;
    ResultRecord r;
    r.handle = obj->GetObjectHandle();
    r.resultClass = obj->GetMetaClass().GetName();
    r.owner = mask.Apply(OwnerLabel(obj->GetParent()));
    r.name = mask.Apply(obj->GetName());
    for (const CMetaProperty* p : ResultProperties(obj->GetMetaClass()))
      r.values.push_back({p->GetName(), p->GetDisplayName(), PropertyToText(*obj, *p, mask)});
    out.push_back(std::move(r));
  }
  return out;
}

RunFeed::RunFeed(std::vector<NamedListener> listeners, const LogCollector& log, const SecretMask& mask,
                 Console& console)
    : m_listeners(std::move(listeners)), m_log(log), m_mask(mask), m_console(console) {}

// Calls f on each remaining listener. One that throws is reported and erased, and erase returns
// the next element, so the others still get this event.
template <typename F>
void RunFeed::Each(F&& f) {
  for (auto it = m_listeners.begin(); it != m_listeners.end();) {
    try {
      f(*it->listener);
      ++it;
    } catch (const std::exception& e) {
      m_console.Err("edc-host: " + it->what + ": " + e.what());
      m_failed = true;
      it = m_listeners.erase(it);
    }
  }
}

void RunFeed::Started(RunStart start) {
  start.timeMs = NowMs();
  // Lines collected before the start are not sent as LogLine events, though RunEnd's log, taken
  // whole from the collector, includes them.
  m_linesSent = m_log.Count();
  Each([&](RunListener& l) { l.RunStarted(start); });
}

void RunFeed::StepEnded(const StepOutcome& outcome, const std::vector<CScriptable*>& results) {
  const int64_t ended = NowMs();
  // Only the step's own lines: a long run's earlier ones cost nothing here.
  const std::vector<CollectedLine> lines = m_log.LinesFrom(m_linesSent);
  m_linesSent += lines.size();
  for (const CollectedLine& line : lines) Each([&](RunListener& l) { l.LogLine(line); });
  // A skipped step changed no result.
  if (!outcome.skipped) {
    const std::vector<ResultRecord> rows = ResultRecords(results, m_mask);
    Each([&](RunListener& l) { l.ResultRows(outcome.index, ended, rows); });
  }
  // The start is worked back from the end: ended 10000 with a duration of 2500 gives 7500. StepEnd
  // only refers to outcome and lines, so a listener must copy what it keeps.
  const StepEnd end{outcome, ended - outcome.durationMs, ended, lines};
  Each([&](RunListener& l) { l.StepEnded(end); });
}

void RunFeed::Ended(int exitStatus, const std::string& signal, const std::vector<StepOutcome>& steps,
                    const std::vector<CScriptable*>& objects, const std::vector<CollectedSeries>& series,
                    const std::vector<vantor_sim::TransferRecord>& transfers) {
  const std::vector<CollectedLine> all = m_log.Lines();
  for (std::size_t i = m_linesSent; i < all.size(); ++i) Each([&](RunListener& l) { l.LogLine(all[i]); });
  m_linesSent = all.size();
  const int64_t now = NowMs();
  // The report comes last, so that its exit status counts an output that failed before it.
  Each([&](RunListener& l) {
    // m_failed is read anew for each listener, so a failure earlier in this same pass counts. It
    // turns 0 into 1, while a status of 3 stays 3.
    l.RunEnded(RunEnd{m_failed && exitStatus == 0 ? 1 : exitStatus, signal, now, steps, objects, all, series,
                      transfers});
  });
}

}  // namespace edc_host
