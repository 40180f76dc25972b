// Many writers at once, and a server that restarts or stops in mid-run.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "CommitCutProxy.h"
#include "PgTest.h"
#include "support/Wait.h"

namespace edc_results_pg_test {
namespace {

using edc_host_test::ReadHostResult;
using edc_host_test::StartHost;

// Waits for a started edc-host; its exit status, -1 when it did not end within `bound`.
int WaitForHost(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(90)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool StillRunning(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Steps of run `run` that are not there once, or whose result rows are not those of one step end: the
// steps 1..n each once, and after the first custom step `rowsPerStep` rows each, none twice.
std::string StepFaults(const std::string& target, const std::string& run, int n, int rowsPerStep) {
  std::string faults;
  const std::string count = PgOne(target, "SELECT count(*) FROM steps WHERE run_id = $1", {run});
  const std::string distinct =
      PgOne(target,
            "SELECT count(DISTINCT step_index) FROM steps WHERE run_id = $1 AND step_index BETWEEN 1 AND $2",
            {run, std::to_string(n)});
  if (count != std::to_string(n) || distinct != std::to_string(n))
    faults +=
        "run " + run + ": " + count + " steps, " + distinct + " distinct of 1.." + std::to_string(n) + "\n";
  for (const auto& row :
       PgQuery(target,
               "SELECT s.step_index, count(r.id) FROM steps s LEFT JOIN result_rows r ON r.step_id = s.id "
               "WHERE s.run_id = $1 AND s.step_index > 1 GROUP BY s.step_index HAVING count(r.id) <> $2",
               {run, std::to_string(rowsPerStep)}))
    faults += "run " + run + " step " + row[0] + ": " + row[1] + " result rows\n";
  return faults;
}

constexpr int kRowsPerStep = 11;  // the custom results' Timestamp and Column1..10

TEST_F(PgTest, EightWritersAtOnceKeepEveryStepOfEveryRun) {
  constexpr int kWriters = 8;
  constexpr int kSteps = 200;  // the connect step and 199 custom steps
  const std::string sequence = Sequence(Steps(kSteps - 1));
  std::vector<pid_t> hosts;
  std::vector<std::string> folders;
  // On an empty database: the schema is made once while the others wait.
  for (int i = 0; i < kWriters; ++i) {
    folders.push_back(Dir() + "/w" + std::to_string(i));
    std::filesystem::create_directories(folders.back());
    Data(folders.back());
  }
  for (const std::string& folder : folders)
    hosts.push_back(StartHost(folder, RunArgs(folder, sequence, Target())));
  for (int i = 0; i < kWriters; ++i) {
    const int status = WaitForHost(hosts[i]);
    EXPECT_EQ(status, 0) << ReadHostResult(folders[i], status).err;
  }
  EXPECT_EQ(PgOne(Target(), "SELECT version FROM schema_version"), "4");
  EXPECT_EQ(PgOne(Target(), "SELECT count(*) FROM schema_version"), "1");
  const PgRows runs = PgQuery(Target(), "SELECT id, outcome FROM runs ORDER BY id");
  ASSERT_EQ(runs.size(), std::size_t{kWriters});
  for (const auto& run : runs) {
    EXPECT_EQ(run[1], "passed");
    EXPECT_EQ(StepFaults(Target(), run[0], kSteps, kRowsPerStep), "");
  }
}

TEST_F(PgTest, ACommitWhoseAnswerIsLostIsNeitherLostNorWrittenTwice) {
  constexpr int kCustomSteps = 4;
  constexpr int kSteps = 1 + kCustomSteps;
  const std::string sequence = Sequence(Steps(kCustomSteps));
  // COMMIT 1 makes the schema, 2 the run's row, 3 to 2 + kSteps the steps, the last one the run's end.
  const struct {
    int commit;
    const char* what;
  } kCuts[] = {{2, "the run's row"},
               {4, "the step that adds the result object"},
               {5, "a later step"},
               {3 + kSteps, "the run's end"}};
  for (const auto& cut : kCuts) {
    SCOPED_TRACE(cut.what);
    const std::string db = "cut" + std::to_string(cut.commit);
    Server().CreateDatabase(db);
    const std::string proxyDir = Dir() + "/" + db;
    CommitCutProxy proxy(proxyDir, Server().Dir(), cut.commit);
    const edc_host_test::HostResult r =
        Run(RunArgs(Dir(), sequence, "host=" + proxyDir + " port=5432 user=edc dbname=" + db));
    EXPECT_TRUE(proxy.Cut());
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::string direct = Server().Target(db);
    EXPECT_EQ(PgOne(direct, "SELECT string_agg(outcome, ',') FROM runs"), "passed");
    EXPECT_EQ(PgOne(direct, "SELECT count(*) FROM result_objects"), "1");
    EXPECT_EQ(StepFaults(direct, "1", kSteps, kRowsPerStep), "");
  }
}

// A run of custom steps with pauses, long enough to do something to the server while it goes.
class PgMidRunTest : public PgTest {
 protected:
  static constexpr int kCustomSteps = 150;
  static constexpr int kSteps = 1 + 2 * kCustomSteps;  // each custom step and its pause

  pid_t StartRun(const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return StartHost(Dir(), RunArgs(Dir(), Sequence(Steps(kCustomSteps, "0.02")), Target()), env);
  }
  // Waits until the run has written `n` steps.
  bool WaitForSteps(int n) {
    return edc_test_support::WaitUntil([&] {
      return PgOne(Target(), "SELECT count(*) FROM pg_tables WHERE tablename = 'steps'") == "1" &&
             std::stoi(PgOne(Target(), "SELECT count(*) FROM steps")) >= n;
    });
  }
};

TEST_F(PgMidRunTest, ARestartLosesNoCommittedStepAndWritesNoneTwice) {
  const pid_t host = StartRun();
  ASSERT_TRUE(WaitForSteps(20));
  std::string log;
  ASSERT_TRUE(Server().Ctl("restart", log)) << log;
  ASSERT_TRUE(StillRunning(host)) << "the run ended before the restart did";
  const int status = WaitForHost(host);
  const auto r = ReadHostResult(Dir(), status);
  ASSERT_EQ(status, 0) << r.err;
  EXPECT_EQ(r.err.find("--results-db"), std::string::npos) << r.err;
  EXPECT_EQ(PgOne(Target(), "SELECT outcome FROM runs"), "passed");
  // The custom rows of the pauses too: each step's end carries the results as they stand.
  EXPECT_EQ(StepFaults(Target(), "1", kSteps, kRowsPerStep), "");
}

TEST_F(PgMidRunTest, AServerGoneForLongerThanTheWaitFailsTheRunWithTheReason) {
  const pid_t host = StartRun({{"EDC_RESULTS_DB_WAIT_MS", "1500"}});
  ASSERT_TRUE(WaitForSteps(20));
  std::string log;
  ASSERT_TRUE(Server().Ctl("stop", log)) << log;
  const int status = WaitForHost(host);
  const auto r = ReadHostResult(Dir(), status);
  EXPECT_EQ(status, 1) << r.err;
  EXPECT_NE(r.err.find("edc-host: --results-db " + Target() + ": cannot write step "), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(": the server did not come back within 1.5 s ("), std::string::npos) << r.err;
  ASSERT_TRUE(Server().Ctl("start", log)) << log;
  // What was committed stayed: the first steps, in one piece.
  const int written = std::stoi(PgOne(Target(), "SELECT count(*) FROM steps"));
  EXPECT_GE(written, 20);
  EXPECT_LT(written, kSteps);
  EXPECT_EQ(StepFaults(Target(), "1", written, kRowsPerStep), "");
  EXPECT_EQ(PgOne(Target(), "SELECT ended_ms FROM runs"), "NULL");
}

}  // namespace
}  // namespace edc_results_pg_test
