#pragma once
// Runs of edc-host with --results-db on a server of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "HostRun.h"
#include "PgServer.h"

namespace edc_results_pg_test {

class PgTest : public edc_host_test::HostTest {
 protected:
  void SetUp() override {
    m_server = std::make_unique<PgServer>();
    if (!m_server->SkipReason().empty()) GTEST_SKIP() << m_server->SkipReason();
  }
  PgServer& Server() { return *m_server; }
  std::string Target() const { return m_server->Target(); }

  // A sequence of the connect step and `steps`, written to `file`.
  std::string Sequence(const std::string& steps, const std::string& file = "sequence.yaml") {
    return Write(file,
                 "steps:\n  - command: ExternalDeviceSessionConnectCommand\n"
                 "    properties: {HandleList: [project], WaitTime: 20}\n" +
                     steps);
  }
  static std::string Step(const std::string& command, const std::string& name,
                          const std::string& targets = "edge1-telnet") {
    return "  - command: " + command + "\n    name: \"" + name + "\"\n    properties: {HandleList: [" +
           targets + "], WaitTime: 20}\n";
  }
  // `n` custom steps, with a short pause after each when `pauseS` is given.
  static std::string Steps(int n, const std::string& pauseS = std::string()) {
    std::string steps;
    for (int i = 0; i < n; ++i) {
      steps += Step("ExternalDeviceCustom1Command", "step " + std::to_string(i));
      if (!pauseS.empty()) steps += "  - wait: " + pauseS + "\n";
    }
    return steps;
  }
  std::vector<std::string> RunArgs(const std::string& folder, const std::string& sequence,
                                   const std::string& resultsDb) const {
    return {"run",          Examples() + "/project.yaml",
            "--sequence",   sequence,
            "--data-dir",   Data(folder),
            "--results-db", resultsDb};
  }
  // A private copy of the example's data in `folder`.
  std::string Data(const std::string& folder) const {
    const std::string data = folder + "/data";
    if (!std::filesystem::exists(data))
      std::filesystem::copy(Examples() + "/data", data, std::filesystem::copy_options::recursive);
    return data;
  }

 private:
  std::unique_ptr<PgServer> m_server;
};

}  // namespace edc_results_pg_test
