// How a run ends when it goes wrong, and what its outputs keep: the teardown runs after a failure,
// --stop-on-failure skips the rest (every output says so), a full file system leaves each output file as it
// was or absent, and the results database neither loses steps to a reader nor waits forever for a writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "OutputsTest.h"
#include "support/Wait.h"

namespace edc_host_test {
namespace {

namespace fs = std::filesystem;
using edc_test_support::ReadFile;

class RunEndTest : public OutputsTest {};

// The router maps no CUSTOM3: such a step fails.
std::string Unmapped(const std::string& name) {
  return "  - command: ExternalDeviceCustom3Command\n    name: " + name +
         "\n    properties: {HandleList: [edge1-telnet], WaitTime: 20}\n";
}
const char kDisconnect[] =
    "  - command: ExternalDeviceSessionDisconnectCommand\n    name: disconnect\n"
    "    properties: {HandleList: [project], WaitTime: 20}\n";

std::vector<std::string> Column(const nlohmann::json& steps, const char* key) {
  std::vector<std::string> out;
  for (const auto& s : steps) out.push_back(s[key].is_string() ? s[key].get<std::string>() : s[key].dump());
  return out;
}

TEST_F(RunEndTest, TeardownRunsAfterAFailedStep) {
  const HostResult r = RunWith(
      Sequence(kConnect + Unmapped("fails") + Step("ExternalDeviceCustom1Command", "runs", "edge1-telnet") +
               "teardown:\n" + kDisconnect),
      {});
  EXPECT_EQ(r.exitStatus, 1) << r.out << r.err;
  ASSERT_TRUE(r.report.is_object()) << r.err;
  const auto& steps = r.report["steps"];
  EXPECT_EQ(Column(steps, "outcome"), (std::vector<std::string>{"passed", "failed", "passed", "passed"}));
  EXPECT_EQ(Column(steps, "teardown"), (std::vector<std::string>{"false", "false", "false", "true"}));
  EXPECT_NE(
      r.out.find("step 4 (teardown): ExternalDeviceSessionDisconnectCommand \"disconnect\" passed; status "
                 "\"Command Successful\""),
      std::string::npos)
      << r.out;
  // After the tables, the step that failed with its error, then the counts.
  const std::string error = steps[1]["errorText"];
  ASSERT_FALSE(error.empty());
  const std::string tail = "\nNot as expected:\n  step 2 ExternalDeviceCustom3Command \"fails\": " + error +
                           "\n\n4 steps, 3 as expected, 1 not\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << r.out;
  EXPECT_LT(r.out.rfind("|\n"), r.out.size() - tail.size()) << r.out;
  // The sessions were stopped on the Device Vantor after the steps.
  EXPECT_FALSE(r.Requests("Dut_1.StopSession").empty()) << r.recordingText.substr(0, 2000);
}

TEST_F(RunEndTest, StopOnFailureSkipsTheRestInEveryOutputAndRunsTheWholeTeardown) {
  // A teardown step that fails does not keep the next one from running.
  const std::string steps =
      kConnect + Unmapped("fails") + Step("ExternalDeviceCustom1Command", "skipped one", "edge1-telnet") +
      "  - wait: 5\n    name: skipped two\nteardown:\n" + Unmapped("cleanup fails") + kDisconnect;
  const std::vector<std::string> outcomes = {"passed", "failed", "skipped", "skipped", "failed", "passed"};
  const std::vector<std::string> teardown = {"false", "false", "false", "false", "true", "true"};
  const char kSkipped[] = "not run: step 2 did not end as expected";

  // From the sequence file: the outcomes only.
  const HostResult fromFile = RunWith(Write("from-file.yaml", "stopOnFailure: true\nsteps:\n" + steps), {});
  EXPECT_EQ(fromFile.exitStatus, 1) << fromFile.err;
  ASSERT_TRUE(fromFile.report.is_object()) << fromFile.err;
  EXPECT_EQ(Column(fromFile.report["steps"], "outcome"), outcomes);

  // From the command line: every output.
  const std::string csv = Dir() + "/csv", junit = Dir() + "/junit.xml", page = Dir() + "/report.html";
  const HostResult r = RunWith(Sequence(steps), {"--stop-on-failure", "--results-db", Db(), "--csv", csv,
                                                 "--junit", junit, "--html", page});
  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_NE(r.out.find("step 3: ExternalDeviceCustom1Command \"skipped one\" skipped; status \"" +
                       std::string(kSkipped) + "\"; error \"\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("6 steps, 2 as expected, 2 not, 2 skipped"), std::string::npos) << r.out;
  // The skipped command never reached the Device Vantor, and the skipped wait did not wait.
  EXPECT_TRUE(r.Requests("Dut_1.CustomizedCommand").empty());
  ASSERT_TRUE(r.report.is_object()) << r.err;
  const auto& json = r.report["steps"];
  EXPECT_EQ(Column(json, "outcome"), outcomes);
  EXPECT_EQ(Column(json, "teardown"), teardown);
  EXPECT_EQ(json[3]["status"], kSkipped);
  EXPECT_EQ(json[3]["asExpected"], false);

  const auto rows = Query(Db(), "SELECT outcome, teardown, status FROM steps ORDER BY step_index").Rows();
  ASSERT_EQ(rows.size(), outcomes.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], outcomes[i]) << i;
    EXPECT_EQ(rows[i][1], teardown[i] == "true" ? "1" : "0") << i;
  }
  EXPECT_EQ(rows[2][2], kSkipped);

  const std::string steps_csv = ReadFile(csv + "/steps.csv");
  EXPECT_NE(steps_csv.find(",duration_ms,handle,teardown\r\n"), std::string::npos) << steps_csv;
  EXPECT_NE(steps_csv.find("\r\n3,ExternalDeviceCustom1Command,skipped one,skipped,passed,false,," +
                           std::string(kSkipped) + ","),
            std::string::npos)
      << steps_csv;
  EXPECT_NE(steps_csv.find("\r\n6,ExternalDeviceSessionDisconnectCommand,disconnect,passed,"),
            std::string::npos);
  EXPECT_EQ(steps_csv.substr(steps_csv.size() - 7), ",true\r\n") << steps_csv;

  const auto parsed = ReadJUnit(junit);
  ASSERT_TRUE(parsed.is_object());
  const auto& suite = parsed["testsuite"][0];
  EXPECT_EQ(suite["skipped"], 2);
  EXPECT_EQ(suite["failures"], 2);
  ASSERT_EQ(suite["testcase"].size(), outcomes.size());
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const auto& c = suite["testcase"][i];
    EXPECT_EQ(c.contains("skipped"), outcomes[i] == "skipped") << c.dump();
    EXPECT_EQ(c.contains("failure"), outcomes[i] == "failed") << c.dump();
  }
  EXPECT_EQ(suite["testcase"][2]["skipped"][0]["message"], kSkipped);
  EXPECT_EQ(suite["testcase"][5]["name"], "step 6 (teardown) disconnect");

  const std::string html = ReadFile(page);
  EXPECT_NE(html.find("<tr class=\"skipped\"><td>4</td><td>wait</td><td>skipped two</td><td "
                      "class=\"skipped\">skipped</td>"),
            std::string::npos)
      << html.substr(0, 4000);
  EXPECT_NE(html.find("<td>6 (teardown)</td>"), std::string::npos);
}

// A run writes into `dir` while the file system there is full.
enum class Full { Tmpfs, FileSizeLimit };

void PrintTo(Full f, std::ostream* os) { *os << (f == Full::Tmpfs ? "Tmpfs" : "FileSizeLimit"); }

// A tmpfs of the test's own, unmounted however the test ends.
class Tmpfs {
 public:
  explicit Tmpfs(const std::string& dir) : m_dir(dir) {
    m_mounted = ::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0755") == 0;
    m_error = m_mounted ? 0 : errno;
  }
  ~Tmpfs() {
    if (m_mounted && ::umount2(m_dir.c_str(), 0) != 0) ::umount2(m_dir.c_str(), MNT_DETACH);
  }
  Tmpfs(const Tmpfs&) = delete;
  Tmpfs& operator=(const Tmpfs&) = delete;
  bool Mounted() const { return m_mounted; }
  std::string Why() const { return std::strerror(m_error); }

 private:
  std::string m_dir;
  bool m_mounted = false;
  int m_error = 0;
};

// Writes to `path` until the file system is full.
void Fill(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  const std::string block(65536, 'f');
  for (std::size_t piece = block.size(); piece > 0; piece /= 2)
    while (::write(fd, block.data(), piece) > 0) {
    }
  ::close(fd);
}

class FullDiskTest : public RunEndTest, public ::testing::WithParamInterface<Full> {
 protected:
  // Runs edc-host with its stderr on a pipe (a file size limit would cut a file); `limit` is the shell's.
  int RunLimited(const std::vector<std::string>& args, const std::string& limit, std::string& err) {
    std::string inner = limit + "exec " + ShellQuote(std::string(EDC_BINARY_DIR) + "/bin/edc-host");
    for (const std::string& a : args) inner += " " + ShellQuote(a);
    const std::string rc = Dir() + "/rc";
    const std::string cmd = "cd " + ShellQuote(Dir()) + " && ( ( " + inner +
                            " ) 2>&1 >/dev/null </dev/null; echo $? >" + ShellQuote(rc) + " ) | cat >" +
                            ShellQuote(Dir() + "/full.err");
    if (std::system(cmd.c_str()) != 0) return -1;
    err = ReadFile(Dir() + "/full.err");
    return std::stoi("0" + ReadFile(rc));
  }
};

TEST_P(FullDiskTest, EveryOutputKeepsItsPreviousFileOrNone) {
  const std::string out = Dir() + "/out";
  fs::create_directories(out);
  std::unique_ptr<Tmpfs> tmpfs;
  std::string limit;
  std::string reason;
  std::string dbReason;
  if (GetParam() == Full::Tmpfs) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    tmpfs = std::make_unique<Tmpfs>(out);
    if (!tmpfs->Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << tmpfs->Why();
    reason = std::strerror(ENOSPC);
    dbReason = "database or disk is full";
  } else {
    // A file size limit of 1 or 2 KiB (the shell's unit), with SIGXFSZ ignored so that a write says EFBIG.
    limit = "trap '' XFSZ; ulimit -f 2 && ";
    const std::string probe = Dir() + "/probe";
    const std::string cmd = "(" + limit + "head -c 8192 /dev/zero >" + ShellQuote(probe) + ") 2>/dev/null";
    static_cast<void>(std::system(cmd.c_str()));
    if (!fs::exists(probe) || fs::file_size(probe) >= 8192)
      GTEST_SKIP() << "a file size limit does not hold here";
    reason = std::strerror(EFBIG);
    dbReason = "disk I/O error";
  }

  // An earlier run's database, made outside and copied in; a reader keeps its shared memory file, which
  // a full file system could not make.
  ASSERT_EQ(RunWith(Sequence("  - wait: 0\n"), {"--results-db", Db()}).exitStatus, 0);
  const std::string db = out + "/results.db";
  fs::copy_file(Db(), db);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "SELECT count(*) FROM steps", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(reader);

  // Earlier outputs of report, JUnit and CSV; none of the page and the recording.
  const std::map<std::string, std::string> previous = {
      {"report.json", "{\"earlier\": 1}\n"}, {"junit.xml", "<testsuites/>\n"}, {"csv/steps.csv", "step\r\n"}};
  for (const auto& [name, text] : previous) {
    fs::create_directories(fs::path(out + "/" + name).parent_path());
    std::ofstream(out + "/" + name, std::ios::binary) << text;
  }
  if (tmpfs) Fill(out + "/filler");

  // Every output is larger than the file size limit.
  const std::string longName(3000, 'n');
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom1Command", longName, "edge1-telnet"));
  std::string err;
  const int status =
      RunLimited({"run", Examples() + "/project.yaml", "--sequence", sequence, "--data-dir", Data(),
                  "--report", out + "/report.json", "--junit", out + "/junit.xml", "--csv", out + "/csv",
                  "--html", out + "/report.html", "--record", out + "/recording.jsonl", "--results-db", db},
                 limit, err);
  EXPECT_EQ(status, 1) << err;
  for (const std::string& said :
       {"--report " + out + "/report.json: cannot write the report " + out + "/report.json: " + reason,
        "--junit " + out + "/junit.xml: cannot write " + out + "/junit.xml: " + reason,
        "--html " + out + "/report.html: cannot write " + out + "/report.html: " + reason,
        "--csv " + out + "/csv: cannot write " + out + "/csv/steps.csv: " + reason,
        "the recording " + out + "/recording.jsonl is incomplete: write failed: " + reason})
    EXPECT_NE(err.find(said), std::string::npos) << said << "\n" << err;
  // SQLite's words for what the system said.
  EXPECT_NE(err.find("--results-db " + db + ": " + dbReason), std::string::npos) << err;

  for (const auto& [name, text] : previous) EXPECT_EQ(ReadFile(out + "/" + name), text) << name;
  for (const char* none : {"report.html", "recording.jsonl"})
    EXPECT_FALSE(fs::exists(out + "/" + none)) << none;
  // No temporary file is left beside them.
  for (const std::string& dir : {out, out + "/csv"})
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  sqlite3_close(reader);
  EXPECT_EQ(Query(db, "PRAGMA integrity_check").One(), "ok");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM runs").One(), "1");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM steps").One(), "1");
}

INSTANTIATE_TEST_SUITE_P(Outputs, FullDiskTest, ::testing::Values(Full::Tmpfs, Full::FileSizeLimit),
                         [](const ::testing::TestParamInfo<Full>& info) {
                           return info.param == Full::Tmpfs ? "Tmpfs" : "FileSizeLimit";
                         });

// The steps of the run besides the earlier one.
const char kWaits[] =
    "  - wait: 0.2\n    name: one\n  - wait: 0.2\n    name: two\n  - wait: 0.2\n    name: three\n";

TEST_F(RunEndTest, AReaderHoldingTheDatabaseTenSecondsCostsTheRunNoStep) {
  ASSERT_EQ(RunWith(Sequence("  - wait: 0\n"), {"--results-db", Db()}).exitStatus, 0);
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open_v2(Db().c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM steps;", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(reader);
  const auto began = std::chrono::steady_clock::now();

  const std::string sequence = Sequence(kConnect + kWaits);
  auto run = std::async(std::launch::async, [&] { return RunWith(sequence, {"--results-db", Db()}); });
  const HostResult r = run.get();
  const auto ran = std::chrono::steady_clock::now() - began;
  std::this_thread::sleep_until(began + std::chrono::seconds(10));
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);

  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_LT(ran, std::chrono::seconds(10)) << "the run waited for the reader";
  EXPECT_EQ(Query(Db(),
                  "SELECT group_concat(name) FROM (SELECT name FROM steps WHERE run_id = 2 ORDER BY "
                  "step_index)")
                .One(),
            ",one,two,three");
  EXPECT_EQ(Query(Db(), "SELECT count(*) FROM runs WHERE ended_ms IS NOT NULL").One(), "2");
}

TEST_F(RunEndTest, StepsThatAnotherWriterKeepsOutAreWrittenOnceItLetsGo) {
  ASSERT_EQ(RunWith(Sequence("  - wait: 0\n"), {"--results-db", Db()}).exitStatus, 0);
  // Each write gives up after 300 ms; the writer holds the file for 5.5 s from the end of the first step
  // (longer than any busy time this program ever had), and lets go well before the last step ends.
  SetShellPrefix("EDC_RESULTS_DB_WAIT_MS=300 ");
  const std::string sequence = Sequence(
      "  - wait: 0.3\n    name: a\n  - wait: 0.3\n    name: b\n  - wait: 0.3\n    name: c\n"
      "  - wait: 7\n    name: d\n  - wait: 0\n    name: e\n");
  auto run = std::async(std::launch::async, [&] { return RunWith(sequence, {"--results-db", Db()}); });
  ASSERT_TRUE(
      edc_test_support::WaitUntil([&] { return Query(Db(), "SELECT count(*) FROM steps").One() == "2"; }));
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(Db().c_str(), &writer), SQLITE_OK);
  sqlite3_busy_timeout(writer, 1000);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(writer);
  std::this_thread::sleep_for(std::chrono::milliseconds(5500));
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);
  const HostResult r = run.get();
  SetShellPrefix("");

  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(Query(Db(),
                  "SELECT group_concat(name) FROM (SELECT name FROM steps WHERE run_id = 2 ORDER BY "
                  "step_index)")
                .One(),
            "a,b,c,d,e");
}

TEST_F(RunEndTest, ADatabaseLockedByAnotherWriterWaitsItsTimeThenFailsTheRun) {
  ASSERT_EQ(RunWith(Sequence("  - wait: 0\n"), {"--results-db", Db()}).exitStatus, 0);
  sqlite3* writer = nullptr;
  ASSERT_EQ(sqlite3_open(Db().c_str(), &writer), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(writer);

  // 30 s by default; this test only waits less.
  SetShellPrefix("EDC_RESULTS_DB_WAIT_MS=400 ");
  const auto began = std::chrono::steady_clock::now();
  const HostResult r = RunWith(Sequence(kConnect), {"--results-db", Db()});
  const auto waited = std::chrono::steady_clock::now() - began;
  SetShellPrefix("");
  sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(writer);

  EXPECT_EQ(r.exitStatus, 1) << r.err;
  EXPECT_NE(
      r.err.find("edc-host: " + Db() + ": the results database is locked by another process (waited 0.4 s)"),
      std::string::npos)
      << r.err;
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_EQ(r.out.find("step 1"), std::string::npos) << r.out;
  EXPECT_EQ(Query(Db(), "SELECT count(*) FROM runs").One(), "1");
}

}  // namespace
}  // namespace edc_host_test
