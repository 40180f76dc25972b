#pragma once
// Feeds one run's events to every output. It takes the log lines of each step from the collector and
// the result objects as they stand at the end of each step, so that every output is written from the
// same events. An output that fails is named on stderr and dropped; Failed() says whether any did.
#include <memory>
#include <string>
#include <vector>

#include "RunListener.h"

namespace edc_host {

class Console;
class SecretMask;

struct NamedListener {
  std::string what;  // "--report x.json", for the message when it fails
  std::unique_ptr<RunListener> listener;
};

class RunFeed {
 public:
  RunFeed(std::vector<NamedListener> listeners, const LogCollector& log, const SecretMask& mask,
          Console& console);

  void Started(RunStart start);
  // `results`: the report's result objects now (ReportResults::Find), sent as rows.
  void StepEnded(const StepOutcome& outcome, const std::vector<kel::framework::CScriptable*>& results);
  // `signal`: the signal that interrupted the run, empty when none did.
  void Ended(int exitStatus, const std::string& signal, const std::vector<StepOutcome>& steps,
             const std::vector<kel::framework::CScriptable*>& objects,
             const std::vector<CollectedSeries>& series,
             const std::vector<vantor_sim::TransferRecord>& transfers);
  bool Failed() const { return m_failed; }

 private:
  template <typename F>
  void Each(F&& f);

  std::vector<NamedListener> m_listeners;
  const LogCollector& m_log;
  const SecretMask& m_mask;
  Console& m_console;
  std::size_t m_linesSent = 0;
  bool m_failed = false;
};

// The result objects among `objects`, masked.
std::vector<ResultRecord> ResultRecords(const std::vector<kel::framework::CScriptable*>& objects,
                                        const SecretMask& mask);

// ms since the epoch (UTC), now.
int64_t NowMs();

}  // namespace edc_host
