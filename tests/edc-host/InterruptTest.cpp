// A signal ends a run whole: the step under way is cut and reported interrupted, the steps after it are
// skipped, the teardown runs, the open sessions are disconnected, every output is written with the run
// marked interrupted, nothing temporary is left, and the exit status is 128 + the signal. A second signal
// ends at once; a peer that never answers holds the shutdown no longer than its bound.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "OutputsTest.h"
#include "support/FileServerSupport.h"

namespace edc_host_test {
namespace {

namespace fs = std::filesystem;
namespace support = edc_test_support;
using support::ReadFile;

const char* const kBlocks[] = {"QuorvelFtpMapFile", "QuorvelTftpMapFile"};

// The core switch never answers its custom commands, and a load's reply comes after a minute; `extra`
// rules go first.
std::string Scenario(const std::string& extra = std::string()) {
  return "rules:\n" + extra +
         "  - request: Dut_1.CustomizedCommand\n    session: core1-ssh\n    noReply: true\n"
         "  - request: Dut_1.LoadConfig\n    delayMs: 60000\n";
}

std::string Custom(const std::string& name, const std::string& session) {
  return "  - command: ExternalDeviceCustom1Command\n    name: " + name + "\n    properties: {HandleList: [" +
         session + "], WaitTime: 60}\n";
}

const std::string kLoad =
    "  - command: ExternalDeviceLoadConfigCommand\n    name: load\n"
    "    properties: {Session: edge1-telnet, SourceFileName: configs/edge1-startup.cfg, WaitTime: 60}\n";

// One run of the example project, started as a child so that the test can signal it, in a folder of its
// own with every output; its temporary data folder goes below that folder too.
class Child {
 public:
  Child(const std::string& folder, const std::string& sequence, const std::string& scenario)
      : m_folder(folder) {
    fs::create_directories(m_folder + "/tmp");
    const std::string seq = m_folder + "/sequence.yaml", scen = m_folder + "/scenario.yaml";
    std::ofstream(seq) << sequence;
    std::ofstream(scen) << scenario;
    m_pid = StartHost(m_folder,
                      {"run", std::string(EDC_SOURCE_DIR) + "/examples/project.yaml", "--sequence", seq,
                       "--scenario", scen, "--report", Path("report.json"), "--record",
                       Path("recording.jsonl"), "--results-db", Path("results.db"), "--junit",
                       Path("junit.xml"), "--html", Path("report.html"), "--csv", Path("csv")},
                      {{"TMPDIR", m_folder + "/tmp"}});
  }
  ~Child() {
    if (m_status < 0 && m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
  }

  std::string Path(const std::string& name) const { return m_folder + "/" + name; }
  pid_t Pid() const { return m_pid; }
  void Signal(int number) const { ASSERT_EQ(::kill(m_pid, number), 0); }

  // The recording so far: while the run goes on it grows in its temporary file beside the target.
  std::string RecordingSoFar() const {
    std::string text;
    for (const auto& e : fs::directory_iterator(m_folder))
      if (e.path().filename().string().rfind(".recording.jsonl.tmp-", 0) == 0) text += ReadFile(e.path());
    return text;
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  // Until the recording holds `count` requests of that name.
  bool WaitForRequests(const std::string& name, std::size_t count) const {
    return support::WaitUntil([&] { return Count(RecordingSoFar(), "\"" + name + "\"") >= count; });
  }
  // Until this process's file servers serve.
  bool WaitForServers() const {
    return support::WaitUntil([&] {
      for (const char* b : kBlocks)
        if (support::StopBlockValue(support::StopBlockName(b, m_pid)) != -1) return false;
      return true;
    });
  }

  // Waits for the end (bounded by the test's time-out); what it left.
  HostResult End() {
    int status = 0;
    if (::waitpid(m_pid, &status, 0) == m_pid) m_status = status;
    return ReadHostResult(m_folder, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }

  // Nothing temporary is left: no data folder, no hidden output file, no stop block, no file server.
  void ExpectNothingLeft() const {
    EXPECT_TRUE(fs::is_empty(m_folder + "/tmp"));
    for (const auto& e : fs::directory_iterator(m_folder))
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    for (const char* b : kBlocks)
      EXPECT_EQ(support::StopBlockValue(support::StopBlockName(b, m_pid)), std::nullopt) << b;
    EXPECT_TRUE(support::NoProcessLeftMentioning(m_folder));
  }

 private:
  std::string m_folder;
  pid_t m_pid = -1;
  int m_status = -1;
};

std::vector<std::string> Column(const nlohmann::json& steps, const char* key) {
  std::vector<std::string> out;
  for (const auto& s : steps) out.push_back(s[key].is_string() ? s[key].get<std::string>() : s[key].dump());
  return out;
}

// The handles of the report's sessions, and the SessionIds of the recorded requests of a name.
std::set<int64_t> SessionHandles(const HostResult& r) {
  std::set<int64_t> handles;
  for (const auto& s : r.Objects("ExternalDeviceSession")) handles.insert(s["handle"].get<int64_t>());
  return handles;
}
std::set<int64_t> Targets(const HostResult& r, const std::string& request) {
  std::set<int64_t> ids;
  for (const auto& q : r.Requests(request)) ids.insert(Member(q, "SessionId").get<int64_t>());
  return ids;
}

// Every session the run connected was stopped and then deleted on the Device Vantor.
void ExpectEverySessionStoppedAndDeleted(const HostResult& r) {
  const std::set<int64_t> sessions = SessionHandles(r);
  EXPECT_EQ(sessions.size(), 3u) << r.reportText.substr(0, 2000);
  EXPECT_EQ(Targets(r, "Dut_1.StartSession"), sessions);
  EXPECT_EQ(Targets(r, "Dut_1.StopSession"), sessions) << r.recordingText;
  EXPECT_EQ(Targets(r, "Dut_1.DeleteSession"), sessions) << r.recordingText;
}

class InterruptTest : public HostTest {
 protected:
  std::string Folder(const std::string& name) const {
    const std::string folder = Dir() + "/" + name;
    fs::create_directories(folder);
    return folder;
  }
};

TEST_F(InterruptTest, ASignalDuringAWaitingStepEndsTheRunWholeInEveryOutput) {
  struct Case {
    int signal;
    const char* name;
    std::string step;  // the step that waits when the signal comes
    std::string cutClass;
  };
  const Case cases[] = {
      {SIGTERM, "SIGTERM", Custom("waits", "core1-ssh"), "ExternalDeviceCustom1Command"},
      {SIGINT, "SIGINT", kLoad, "ExternalDeviceLoadConfigCommand"},
      {SIGHUP, "SIGHUP", Custom("waits", "core1-ssh"), "ExternalDeviceCustom1Command"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The teardown's command waits for its reply as usual: the interrupt is over by then.
    Child child(Folder(c.name),
                "steps:\n" + kConnect + c.step + Custom("never runs", "edge1-telnet") + "teardown:\n" +
                    Custom("cleanup", "edge1-telnet"),
                Scenario());
    const bool waiting = c.cutClass == "ExternalDeviceLoadConfigCommand"
                             ? child.WaitForServers()
                             : child.WaitForRequests("Dut_1.CustomizedCommand", 1);
    ASSERT_TRUE(waiting) << ReadFile(child.Path("stderr"));
    child.Signal(c.signal);
    const HostResult r = child.End();
    const std::string received = std::string(c.name) + " received";

    EXPECT_EQ(r.exitStatus, 128 + c.signal) << r.out << r.err;
    EXPECT_NE(r.out.find("4 steps, 2 as expected, 1 not, 1 skipped; interrupted by " + std::string(c.name)),
              std::string::npos)
        << r.out;
    ASSERT_TRUE(r.report.is_object()) << r.err;
    EXPECT_EQ(r.report["exitStatus"], 128 + c.signal);
    EXPECT_EQ(r.report["outcome"], "interrupted");
    EXPECT_EQ(r.report["signal"], c.name);
    const auto& steps = r.report["steps"];
    EXPECT_EQ(Column(steps, "outcome"), (std::vector<std::string>{"passed", "failed", "skipped", "passed"}));
    EXPECT_EQ(Column(steps, "interrupted"), (std::vector<std::string>{"false", "true", "false", "false"}));
    EXPECT_EQ(steps[1]["command"], c.cutClass);
    EXPECT_EQ(steps[1]["errorText"], "interrupted (" + received + ")");
    EXPECT_EQ(steps[2]["status"], "not run: " + received);
    EXPECT_EQ(steps[3]["teardown"], true);
    ExpectEverySessionStoppedAndDeleted(r);

    const std::string db = child.Path("results.db");
    EXPECT_EQ(Query(db, "SELECT exit_status, outcome FROM runs").Rows(),
              (std::vector<std::vector<std::string>>{{std::to_string(128 + c.signal), "interrupted"}}));
    EXPECT_EQ(Query(db, "SELECT outcome, error_text FROM steps WHERE step_index = 2").Rows(),
              (std::vector<std::vector<std::string>>{{"failed", "interrupted (" + received + ")"}}));

    const auto junit = ReadJUnit(child.Path("junit.xml"));
    ASSERT_TRUE(junit.is_object());
    const auto& suite = junit["testsuite"][0];
    EXPECT_EQ(suite["errors"], 1);
    EXPECT_EQ(suite["failures"], 0);
    EXPECT_EQ(suite["skipped"], 1);
    const auto& cut = suite["testcase"][1];
    EXPECT_FALSE(cut.contains("failure")) << cut.dump();
    ASSERT_TRUE(cut.contains("error")) << cut.dump();
    EXPECT_EQ(cut["error"][0]["message"], "interrupted (" + received + ")");
    EXPECT_EQ(cut["error"][0]["type"], "interrupted");

    const std::string html = ReadFile(child.Path("report.html"));
    EXPECT_NE(html.find("<th>Outcome</th><td>interrupted</td>"), std::string::npos);
    EXPECT_NE(html.find("<p class=\"interrupted\" id=\"interrupted\">The run was interrupted by " +
                        std::string(c.name) + ".</p>"),
              std::string::npos);
    EXPECT_NE(html.find("<tr class=\"unexpected interrupted\"><td>2</td>"), std::string::npos);
    EXPECT_NE(html.find("failed (interrupted)"), std::string::npos);
    EXPECT_NE(ReadFile(child.Path("csv/steps.csv")).find(",interrupted (" + received + "),"),
              std::string::npos);
    child.ExpectNothingLeft();
  }
}

// The second signal comes while the teardown's load waits with its servers up: the process ends at once,
// saying what it leaves undone, and leaves no block, server, temporary file or folder; the outputs are not
// written (no half of one either).
TEST_F(InterruptTest, ASecondSignalEndsAtOnceAndNamesWhatIsLeftUndone) {
  Child child(Folder("second"),
              "steps:\n" + kConnect + Custom("waits", "core1-ssh") + "teardown:\n" + kLoad +
                  Custom("cleanup", "edge1-telnet"),
              Scenario());
  ASSERT_TRUE(child.WaitForRequests("Dut_1.CustomizedCommand", 1)) << ReadFile(child.Path("stderr"));
  child.Signal(SIGTERM);
  ASSERT_TRUE(child.WaitForServers()) << ReadFile(child.Path("stderr"));
  child.Signal(SIGTERM);
  const HostResult r = child.End();
  EXPECT_EQ(r.exitStatus, 143) << r.err;
  EXPECT_NE(r.err.find("edc-host: second signal: ending now; not done: teardown step 3, teardown step 4, "
                       "disconnect, outputs\n"),
            std::string::npos)
      << r.err;
  for (const char* output : {"report.json", "recording.jsonl", "junit.xml", "report.html", "csv/steps.csv"})
    EXPECT_FALSE(fs::exists(child.Path(output))) << output;
  // The database keeps the steps that ended, the run without its end.
  EXPECT_EQ(Query(child.Path("results.db"), "SELECT count(*), max(ended_ms IS NULL) FROM runs").Rows(),
            (std::vector<std::vector<std::string>>{{"1", "1"}}));
  child.ExpectNothingLeft();
}

// Past the bound whatever still waits is cut, so a Device Vantor that never answers a disconnect holds
// neither the shell's own disconnect nor the teardown's: both runs end with every output written. (Each
// waits out the bound, so the two run at once.)
TEST_F(InterruptTest, APeerThatNeverAnswersTheDisconnectHoldsTheShutdownNoLongerThanItsBound) {
  const std::string silent = "  - request: Dut_1.StopSession\n    noReply: true\n";
  const std::string teardownDisconnect =
      "  - command: ExternalDeviceSessionDisconnectCommand\n    name: disconnect\n"
      "    properties: {HandleList: [project], WaitTime: 60}\n";
  Child shellDisconnects(Folder("shell"),
                         "steps:\n" + kConnect + Custom("waits", "core1-ssh") + "teardown:\n" +
                             Custom("cleanup", "edge1-telnet"),
                         Scenario(silent));
  Child teardownDisconnects(Folder("teardown"),
                            "steps:\n" + kConnect + Custom("waits", "core1-ssh") + "teardown:\n" +
                                teardownDisconnect + "  - wait: 30\n    name: after\n",
                            Scenario(silent));
  for (Child* child : {&shellDisconnects, &teardownDisconnects}) {
    ASSERT_TRUE(child->WaitForRequests("Dut_1.CustomizedCommand", 1)) << ReadFile(child->Path("stderr"));
    child->Signal(SIGTERM);
  }
  const char kBound[] = "the shutdown passed its bound of 15 s";
  {
    const HostResult r = shellDisconnects.End();
    EXPECT_EQ(r.exitStatus, 143) << r.err;
    EXPECT_NE(r.err.find("edc-host: SIGTERM: disconnecting 3 sessions failed: \" interrupted\"\n"),
              std::string::npos)
        << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.err;
    EXPECT_EQ(r.report["outcome"], "interrupted");
    EXPECT_EQ(Column(r.report["steps"], "outcome"), (std::vector<std::string>{"passed", "failed", "passed"}));
    ExpectEverySessionStoppedAndDeleted(r);
    shellDisconnects.ExpectNothingLeft();
  }
  {
    const HostResult r = teardownDisconnects.End();
    EXPECT_EQ(r.exitStatus, 143) << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.err;
    EXPECT_EQ(r.report["outcome"], "interrupted");
    const auto& steps = r.report["steps"];
    EXPECT_EQ(Column(steps, "outcome"), (std::vector<std::string>{"passed", "failed", "failed", "skipped"}));
    EXPECT_EQ(steps[2]["errorText"], "interrupted (" + std::string(kBound) + ")");
    EXPECT_EQ(steps[2]["interrupted"], true);
    EXPECT_EQ(steps[3]["status"], "not run: " + std::string(kBound));
    // The teardown's disconnect closed every session at once: the shell has none left to stop.
    EXPECT_EQ(r.err.find("sessions failed"), std::string::npos) << r.err;
    ExpectEverySessionStoppedAndDeleted(r);
    const auto junit = ReadJUnit(teardownDisconnects.Path("junit.xml"));
    ASSERT_TRUE(junit.is_object());
    EXPECT_EQ(junit["testsuite"][0]["errors"], 2);
    teardownDisconnects.ExpectNothingLeft();
  }
}

}  // namespace
}  // namespace edc_host_test
