// The outputs of a run besides the JSON report: the results database, CSV files, JUnit XML read by a
// real JUnit reader, and the HTML page loaded in a real browser.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "HostRun.h"
#include "support/Wait.h"

namespace edc_host_test {
namespace {

namespace fs = std::filesystem;

// A read-only look into a results database.
class Query {
 public:
  // Opens the file, sets the lock wait and prepares the one statement, stopping at the first call
  // that fails. A failure is recorded without ending the test; m_stmt then stays null, Rows
  // returns nothing and One returns an empty string. Read-only mode also means that a missing
  // database is not created by looking at it.
  Query(const std::string& path, const std::string& sql) {
    // A run may be writing meanwhile.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(m_db, 10000) != SQLITE_OK ||
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
      ADD_FAILURE() << path << ": " << sqlite3_errmsg(m_db);
  }
  // The statement has to go first: sqlite3_close refuses to close a connection that still has one.
  // Both calls accept null, so a failed constructor needs no special case.
  ~Query() {
    sqlite3_finalize(m_stmt);
    sqlite3_close(m_db);
  }
  // Fills the question marks from left to right, one per call, and returns the object so that
  // calls can be chained. Names go in as values and not as SQL, so quotes in them need no
  // escaping.
  Query& Bind(const std::string& v) {
    // SQLite counts parameters from 1, hence the increment before use. SQLITE_TRANSIENT makes it
    // copy the text, so v may be a temporary.
    sqlite3_bind_text(m_stmt, ++m_next, v.c_str(), -1, SQLITE_TRANSIENT);
    return *this;
  }
  // Every row, each column as text ("NULL" for null).
  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows;
    // Any code other than SQLITE_ROW ends the loop, and a statement that was never prepared gives
    // no rows.
    while (m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(m_stmt); ++c) {
        // SQLite converts numbers to text here, which is why the tests compare a count with "2".
        // The pointer is good only until the next step, so the text is copied into the row at
        // once.
        const unsigned char* t = sqlite3_column_text(m_stmt, c);
        row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  // The first column of the first row. No row gives an empty string, while a null value gives
  // "NULL", so the two can be told apart.
  std::string One() {
    const auto rows = Rows();
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
  }

 private:
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
  // The number of parameters bound so far.
  int m_next = 0;
};

// The output of a command, or "" when it cannot run.
std::string Capture(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  // The status is left as the caller set it, so callers start it at -1 to tell this case from a
  // success.
  if (!p) return out;
  char buf[4096];
  // Appends exactly the bytes read, so zero bytes in the output survive; a read of 0 bytes ends
  // the loop.
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// Wraps a word for the shell. The word itself must not contain a single quote, which would end the
// quoting early.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

const char kSqlName[] = "it's \\\"x\\\"'); DROP TABLE steps; --";  // YAML escapes: it's "x"'); DROP ...
// The same name after YAML has turned each escaped quote into a plain one. Pasted into an SQL
// string it would end the literal at its first single quote, so finding it whole shows that it was
// bound as a value.
const char kSqlNameStored[] = "it's \"x\"'); DROP TABLE steps; --";

// Shared helpers that put a sequence together from YAML text and run it against the example
// project with chosen output options. The data folder and the database path stay the same within a
// test, so several runs can add to one database.
class OutputsTest : public HostTest {
 protected:
  std::string Sequence(const std::string& steps) { return Write("sequence.yaml", "steps:\n" + steps); }
  // Builds one list item. The name lands inside double quotes, so callers must escape it for YAML,
  // and targets is pasted between the brackets as it is. Anything in extra follows the properties
  // and must bring its own indentation.
  static std::string Step(const std::string& command, const std::string& name, const std::string& targets,
                          const std::string& extra = std::string()) {
    return "  - command: " + command + "\n    name: \"" + name + "\"\n    properties: {HandleList: [" +
           targets + "], WaitTime: 20}\n" + extra;
  }
  // Runs with the JSON report and the recording switched on as well, so tests can compare an
  // output with r.report.
  HostResult RunWith(const std::string& sequence, std::vector<std::string> outputs,
                     const std::string& scenario = std::string()) {
    std::vector<std::string> args = {
        "run", Examples() + "/project.yaml", "--sequence", sequence, "--data-dir", Data()};
    if (!scenario.empty()) args.insert(args.end(), {"--scenario", scenario});
    args.insert(args.end(), outputs.begin(), outputs.end());
    return Run(args);
  }
  std::string Data() {
    // Copies the library only on first use: a second copy over the existing files would throw, and
    // some tests run the host more than once.
    if (!fs::exists(Dir() + "/data")) ExampleData();
    return Dir() + "/data";
  }
  std::string Db() const { return Dir() + "/results.db"; }
};

// A first step that connects everything in the project. It has no name, which the check of the
// killed run's step names depends on.
const std::string kConnect =
    "  - command: ExternalDeviceSessionConnectCommand\n    properties: {HandleList: [project], WaitTime: "
    "20}\n";

TEST_F(OutputsTest, ResultsDatabaseKeepsRunsStepsAndSeriesWithNamesAsText) {
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom1Command", kSqlName, "edge1-telnet") +
               Step("ExternalDeviceCustom1Command", "again", "edge1-telnet"));
  // Both runs write to the same file, so the counts below also show that the second run added to
  // the first one's rows instead of replacing them.
  for (int run = 0; run < 2; ++run) {
    const HostResult r = RunWith(sequence, {"--results-db", Db()});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  }
  EXPECT_EQ(Query(Db(), "SELECT count(*) FROM runs WHERE exit_status = 0 AND ended_ms IS NOT NULL").One(),
            "2");
  // Three steps in each of two runs. The query would also fail if the name had been executed and
  // the table dropped.
  EXPECT_EQ(Query(Db(), "SELECT count(*) FROM steps").One(), "6");
  EXPECT_EQ(Query(Db(), "SELECT count(*) FROM steps WHERE name = ?").Bind(kSqlNameStored).One(), "2");

  // A series over time for one object and property, across both runs.
  auto rows = Query(Db(),
                    "SELECT r.time_ms, r.value, s.step_index, o.run_id FROM result_rows r "
                    "JOIN result_objects o ON o.id = r.object_id JOIN steps s ON s.id = r.step_id "
                    "WHERE o.owner = ? AND o.class = ? AND r.property = ? ORDER BY r.time_ms")
                  .Bind("edge1-telnet")
                  .Bind("ExternalDeviceCustom1CommandResults")
                  .Bind("Column1")
                  .Rows();
  // Each run: the results appear at step 2 and stand again at step 3.
  ASSERT_EQ(rows.size(), 4u);
  // In time order the rows are step 2 and step 3 of the first run, then the same two of the
  // second.
  const std::vector<std::string> steps = {rows[0][2], rows[1][2], rows[2][2], rows[3][2]};
  EXPECT_EQ(steps, (std::vector<std::string>{"2", "3", "2", "3"}));
  // Two steps of one run may fall into the same millisecond, so equal times are allowed here;
  // between the runs a whole process ends and another starts, so there the time must grow.
  EXPECT_LE(std::stoll(rows[0][0]), std::stoll(rows[1][0]));
  EXPECT_LT(std::stoll(rows[1][0]), std::stoll(rows[2][0]));
  EXPECT_EQ(rows[0][3], "1");
  EXPECT_EQ(rows[3][3], "2");
  // Step 3 ran nothing new for this column's value to differ: the first run's two rows must agree.
  EXPECT_EQ(rows[0][1], rows[1][1]);

  // A database of a newer schema is refused before anything runs.
  sqlite3* db = nullptr;
  // A plain connection, because Query opens the file read-only. user_version is a number SQLite
  // keeps in the file for the application's own use.
  sqlite3_open(Db().c_str(), &db);
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const HostResult refused = RunWith(sequence, {"--results-db", Db()});
  // A refused start gives 2, whereas a run whose step or output failed gives 1 in the other tests.
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find("schema version 99 is newer"), std::string::npos) << refused.err;
}

TEST_F(OutputsTest, AKilledRunKeepsEveryFinishedStep) {
  // The third step waits for a reply that never comes.
  const std::string scenario = Write("scenario.yaml",
                                     "rules:\n"
                                     "  - request: Dut_1.CustomizedCommand\n"
                                     "    session: core1-ssh\n"
                                     "    noReply: true\n");
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom1Command", "one", "edge1-telnet") +
               Step("ExternalDeviceCustom1Command", "hangs", "core1-ssh"));
  const std::string pidFile = Dir() + "/pid";
  const std::string cmd = "cd " + Quote(Dir()) + " && (echo $$ > pid; exec " +
                          Quote(std::string(EDC_BINARY_DIR) + "/bin/edc-host") + " run " +
                          Quote(Examples() + "/project.yaml") + " --sequence " + Quote(sequence) +
                          " --data-dir " + Quote(Data()) + " --scenario " + Quote(scenario) +
                          " --results-db " + Quote(Db()) + ") >/dev/null 2>&1 </dev/null &";
  // The command ends with an ampersand, so this returns at once and the 0 says only that the shell
  // started it.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  pid_t pid = 0;
  // A file that is missing or still empty makes the read fail, and the wait simply tries again.
  ASSERT_TRUE(edc_test_support::WaitUntil([&] {
    std::ifstream in(pidFile);
    return static_cast<bool>(in >> pid) && pid > 0;
  }));
  // The order of the three conditions matters: a Query on a missing file or table would record a
  // test failure, so each is asked only once the one before it holds.
  const bool twoSteps = edc_test_support::WaitUntil([&] {
    // The schema is made in a transaction of its own: once the table shows, it is there.
    return fs::exists(Db()) &&
           Query(Db(), "SELECT count(*) FROM sqlite_master WHERE name = 'steps'").One() == "1" &&
           Query(Db(), "SELECT count(*) FROM steps").One() == "2";
  });
  kill(pid, SIGKILL);
  ASSERT_TRUE(twoSteps);
  edc_test_support::WaitUntil([&] { return kill(pid, 0) != 0; });
  // The connect step has no name, so joining an empty text and "one" gives ",one". group_concat
  // skips nulls, so a null name would have given "one" without the comma.
  EXPECT_EQ(Query(Db(), "SELECT group_concat(name) FROM (SELECT name FROM steps ORDER BY step_index)").One(),
            ",one");
  // The end time is still null because the run never got to its end.
  EXPECT_EQ(Query(Db(), "SELECT ended_ms FROM runs").One(), "NULL");
  EXPECT_EQ(Query(Db(), "PRAGMA integrity_check").One(), "ok");
}

TEST_F(OutputsTest, CsvQuotesCommasQuotesAndLineBreaks) {
  // After YAML decoding the name holds a comma, two double quotes and a line feed, the characters
  // that force a CSV field into quotes.
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom1Command", "a, \\\"b\\\"\\nc", "edge1-telnet"));
  const HostResult r = RunWith(sequence, {"--csv", Dir() + "/csv"});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const std::string steps = edc_test_support::ReadFile(Dir() + "/csv/steps.csv");
  // rfind with position 0 can match only at the start, so this asks whether the file begins with
  // the header.
  EXPECT_EQ(steps.rfind("step,command,name,outcome,", 0), 0u) << steps;
  // Records end with a carriage return and line feed, while the line feed inside the name stays
  // bare within its quotes. Each inner quote is doubled.
  EXPECT_NE(steps.find("\r\n2,ExternalDeviceCustom1Command,\"a, \"\"b\"\"\nc\",passed,passed,true,"),
            std::string::npos)
      << steps;
  const std::string results =
      edc_test_support::ReadFile(Dir() + "/csv/ExternalDeviceCustom1CommandResults.csv");
  EXPECT_EQ(results.rfind("time,view,owner,name,Timestamp,Column1,", 0), 0u) << results;
  // The view column between time and owner is empty, since this sequence defines no views.
  EXPECT_NE(results.find(",,edge1-telnet,ExternalDeviceCustom1CommandResults 1,"), std::string::npos)
      << results;
}

TEST_F(OutputsTest, JUnitReaderSeesThePassedAndTheFailedStep) {
  const std::string reader = std::string(EDC_SOURCE_DIR) + "/tests/node/read-junit.mjs";
  // Checked before the run so that a missing package is reported as such and not as unreadable
  // output.
  ASSERT_TRUE(fs::exists(std::string(EDC_SOURCE_DIR) + "/tests/node/node_modules/junit2json"))
      << "junit2json is missing: run scripts/install-deps";
  // The router maps no CUSTOM3: that step fails, though it is expected to pass.
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom3Command", "<routes & more>", "edge1-telnet"));
  const std::string junit = Dir() + "/junit.xml";
  const HostResult r = RunWith(sequence, {"--junit", junit});
  // The failing step was not marked as expected to fail, so the whole run fails with it.
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  int status = -1;
  const std::string text = Capture(Quote(EDC_NODE) + " " + Quote(reader) + " " + Quote(junit), status);
  ASSERT_EQ(status, 0) << text;
  // Parsing without exceptions gives a discarded value on bad input, which the next line reports
  // together with the text.
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  ASSERT_TRUE(parsed.is_object()) << text;
  EXPECT_EQ(parsed["tests"], 2);
  EXPECT_EQ(parsed["failures"], 1);
  const auto& suite = parsed["testsuite"][0];
  // The suite is named after the sequence file without its folder.
  EXPECT_EQ(suite["name"], "sequence.yaml");
  ASSERT_EQ(suite["testcase"].size(), 2u);
  const auto& passed = suite["testcase"][0];
  EXPECT_EQ(passed["classname"], "ExternalDeviceSessionConnectCommand");
  EXPECT_FALSE(passed.contains("failure"));
  ASSERT_TRUE(passed.contains("system-out"));
  EXPECT_NE(passed["system-out"][0].get<std::string>().find("connected to"), std::string::npos);
  const auto& failed = suite["testcase"][1];
  // The angle brackets and the ampersand come back unchanged from a real XML reader, so they were
  // escaped when written.
  EXPECT_EQ(failed["name"], "step 2: <routes & more>");
  EXPECT_EQ(failed["classname"], "ExternalDeviceCustom3Command");
  ASSERT_TRUE(failed.contains("failure"));
  EXPECT_EQ(failed["failure"][0]["message"], r.report["steps"][1]["errorText"]);
  // Two empty texts would also have been equal above.
  EXPECT_FALSE(r.report["steps"][1]["errorText"].get<std::string>().empty());
}

TEST_F(OutputsTest, PasswordsAreMaskedInEveryOutput) {
  // A step named after a password: every output shows it masked, as the report does.
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom1Command", "telnet-edge-7", "edge1-telnet"));
  const HostResult r = RunWith(sequence, {"--results-db", Db(), "--csv", Dir() + "/csv", "--junit",
                                          Dir() + "/junit.xml", "--html", Dir() + "/report.html"});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(r.report["steps"][1]["name"], "***");
  // The database is searched as raw bytes like the others, since SQLite stores text unencoded in
  // its file.
  for (const std::string& file :
       {Db(), Dir() + "/csv/steps.csv", Dir() + "/junit.xml", Dir() + "/report.html"}) {
    const std::string text = edc_test_support::ReadFile(file);
    // An empty file would pass the search below without proving anything.
    ASSERT_FALSE(text.empty()) << file;
    for (const char* secret : {"telnet-edge-7", "ssh-core-7", "enable-edge-7"})
      EXPECT_EQ(text.find(secret), std::string::npos) << file << " holds " << secret;
  }
  // The step is still stored, under the masked name.
  EXPECT_EQ(Query(Db(), "SELECT name FROM steps WHERE step_index = 2").One(), "***");
}

// A switch whose port counters a view collects while statistics run.
const char kViewProject[] =
    "devices:\n"
    "  - name: sw\n"
    "    deviceType: CoreSwitch\n"
    "    host: 192.0.2.20\n"
    "    ports: [p0, p1]\n"
    "    session: {Name: sw-ssh, SessionType: SSH, UserName: netops, Password: pw-sw-secret}\n";
// The wait step sits between starting and stopping the statistics, which gives the view time to
// take several samples of the switch's ports.
const char kViewSequence[] =
    "views:\n"
    "  - {name: counters, resultClass: ExternalDevicePortResults, objects: [sw], properties: [TotalTxCount],"
    " interval: 100}\n"
    "steps:\n"
    "  - command: ExternalDeviceSessionConnectCommand\n"
    "    properties: {HandleList: [project], WaitTime: 10}\n"
    "  - command: ExternalDevicePortStatsStartCommand\n"
    "    properties: {HandleList: [sw]}\n"
    "  - command: WaitCommand\n"
    "    properties: {WaitTime: 1}\n"
    "  - command: ExternalDevicePortStatsStopCommand\n"
    "    properties: {HandleList: [sw]}\n";

TEST_F(OutputsTest, ViewSeriesReachTheDatabaseCsvAndPage) {
  const std::string project = Write("views-project.yaml", kViewProject);
  const std::string sequence = Write("views-sequence.yaml", kViewSequence);
  const std::string scenario = Write("views-scenario.yaml", "notifyIntervalMs: 40\n");
  const HostResult r =
      Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", Data(),
           "--results-db", Db(), "--csv", Dir() + "/csv", "--html", Dir() + "/report.html"});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  ASSERT_FALSE(r.report["series"].empty());
  // Stays 0 if no series has the expected name, and the check after the loop then fails with the
  // list of series.
  std::size_t points = 0;
  for (const auto& s : r.report["series"])
    if (s["name"] == "sw/p0.Total Tx Count (pkts)") points = s["points"].size();
  ASSERT_GE(points, 3u) << r.report["series"].dump();

  // The view column keeps the samples of this view apart from other rows of the same property. The
  // three values are bound in the order of the question marks: owner, property, view.
  const auto rows = Query(Db(),
                          "SELECT r.time_ms, r.number, r.series FROM result_rows r "
                          "JOIN result_objects o ON o.id = r.object_id "
                          "WHERE o.owner = ? AND r.property = ? AND r.view = ? ORDER BY r.time_ms")
                        .Bind("sw/p0")
                        .Bind("TotalTxCount")
                        .Bind("counters")
                        .Rows();
  // One database row for each point of the series in the report.
  ASSERT_EQ(rows.size(), points);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // Columns arrive as text and are compared as numbers, because "9" sorts after "10" as text.
    // Equal neighbours are allowed, as a counter may stand still between two samples.
    EXPECT_LE(std::stoll(rows[i - 1][0]), std::stoll(rows[i][0]));
    EXPECT_LE(std::stod(rows[i - 1][1]), std::stod(rows[i][1]));
    EXPECT_EQ(rows[i][2], "sw/p0.Total Tx Count (pkts)");
  }
  const std::string csv = edc_test_support::ReadFile(Dir() + "/csv/ExternalDevicePortResults.csv");
  // The view asks for a single property, so the file has that one value column after the four
  // fixed ones.
  EXPECT_EQ(csv.rfind("time,view,owner,name,TotalTxCount\r\n", 0), 0u) << csv;
  EXPECT_NE(csv.find(",counters,sw/p0,"), std::string::npos) << csv;
  EXPECT_NE(
      edc_test_support::ReadFile(Dir() + "/report.html").find("\"name\":\"sw/p0.Total Tx Count (pkts)\""),
      std::string::npos);
}

TEST_F(OutputsTest, AnOutputThatCannotBeWrittenIsNamedAndTheOthersAreStillWritten) {
  // A folder of that name cannot be opened as a file even by root, so the failure does not depend
  // on permissions.
  fs::create_directories(Dir() + "/csv/steps.csv");  // a folder where the file should go
  const std::string sequence = Sequence(kConnect);
  const HostResult r = RunWith(sequence, {"--csv", Dir() + "/csv", "--junit", Dir() + "/junit.xml"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("edc-host: --csv " + Dir() + "/csv: cannot write"), std::string::npos) << r.err;
  // The JUnit file was requested after the failing CSV folder and is still there.
  EXPECT_TRUE(fs::is_regular_file(Dir() + "/junit.xml"));
  ASSERT_TRUE(r.report.is_object());
  // The report carries the failed status too, although the run had only the connect step.
  EXPECT_EQ(r.report["exitStatus"], 1);
}

// Loads the page in headless Chromium with a check of our own added: script errors, the pixels drawn on
// each chart's canvas, and what the step names show.
class HtmlInBrowserTest : public OutputsTest {
 protected:
  static std::string Chromium() {
    // The environment variable wins over the path set at build time; an empty one counts as unset.
    if (const char* env = std::getenv("EDC_CHROMIUM"); env && *env) return env;
    return EDC_CHROMIUM;
  }
  // Runs the browser once and returns what it prints. The flags in what are pasted unquoted
  // because they may be several words, so callers quote any path inside them. A bad exit is
  // recorded but the output is still returned.
  std::string Browser(const std::string& what, const std::string& url) {
    std::string cmd =
        Quote(Chromium()) +
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --user-data-dir=" +
        Quote(Dir() + "/profile-" + std::to_string(++m_profiles));
    // Chromium does not start as root with its sandbox on.
    if (geteuid() == 0) cmd += " --no-sandbox";
    // Its messages go to a file, so the captured text holds only the page.
    cmd += " " + what + " " + Quote(url) + " 2>" + Quote(Dir() + "/chromium.err");
    int status = -1;
    const std::string out = Capture(cmd, status);
    EXPECT_EQ(status, 0) << edc_test_support::ReadFile(Dir() + "/chromium.err");
    return out;
  }
  int m_profiles = 0;
};

// Placed right after the opening head tag so that the listener exists before the page's own
// scripts run and can fail.
const char kErrorHook[] =
    "<script>window.edcErrors = []; window.addEventListener('error', function (e) { "
    "window.edcErrors.push(String(e.message)); });</script>";
// Waits 200 ms after loading, then counts for each canvas the pixels whose alpha is not zero: the
// data has four bytes per pixel and alpha is the fourth, hence the start at 3 and the step of 4.
// An untouched canvas gives 0. The findings are added to the page as JSON text, where the dumped
// DOM can be searched for them.
const char kCheck[] = R"(<script>
window.addEventListener('load', function () { setTimeout(function () {
  var drawn = [];
  document.querySelectorAll('canvas').forEach(function (c) {
    var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, n = 0;
    for (var i = 3; i < d.length; i += 4) if (d[i]) n++;
    drawn.push(n);
  });
  var names = [];
  document.querySelectorAll('#steps tr td:nth-child(3)').forEach(function (td) { names.push(td.textContent); });
  var out = document.createElement('pre');
  out.id = 'edc-check';
  out.textContent = JSON.stringify({errors: window.edcErrors, drawn: drawn, names: names,
                                    scripts: document.querySelectorAll('body table script').length});
  document.body.appendChild(out);
}, 200); });
</script>)";

TEST_F(HtmlInBrowserTest, PageLoadsOfflineDrawsEveryChartAndShowsMarkupAsText) {
  // If this were inserted as markup it would change the title and add elements; as text it shows
  // up unchanged in the name column.
  const std::string evil = "<script>document.title='owned'</script><b>bold</b>";
  const std::string sequence = Sequence(kConnect + Step("ExternalDeviceCustom1Command", evil, "project") +
                                        Step("ExternalDeviceCustom2Command", "counters", "edge1") +
                                        Step("ExternalDeviceCustom1Command", "again", "project"));
  const std::string page = Dir() + "/report.html";
  const HostResult r = RunWith(sequence, {"--html", page});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  std::string html = edc_test_support::ReadFile(page);
  ASSERT_NE(html.find("<head>"), std::string::npos);
  EXPECT_EQ(html.find("http://"), std::string::npos);
  EXPECT_EQ(html.find("https://cdn"), std::string::npos);
  // Six is the length of the opening head tag, so the hook goes directly behind it.
  html.insert(html.find("<head>") + 6, kErrorHook);
  // The last closing body tag is used, in case the same text occurs earlier in the page.
  html.insert(html.rfind("</body>"), kCheck);
  const std::string checked = Write("checked.html", html);

  const std::string dom = Browser("--virtual-time-budget=5000 --dump-dom", "file://" + checked);
  const auto at = dom.find("<pre id=\"edc-check\">");
  ASSERT_NE(at, std::string::npos) << dom.substr(0, 2000);
  // The opening tag searched for is 20 characters long, so the JSON starts 20 after it and is that
  // much shorter than the distance to the closing tag.
  std::string json = dom.substr(at + 20, dom.find("</pre>", at) - at - 20);
  for (std::size_t q; (q = json.find("&quot;")) != std::string::npos;) json.replace(q, 6, "\"");
  for (std::size_t q; (q = json.find("&lt;")) != std::string::npos;) json.replace(q, 4, "<");
  for (std::size_t q; (q = json.find("&gt;")) != std::string::npos;) json.replace(q, 4, ">");
  // The ampersand is decoded last: done first, an escaped ampersand followed by "lt;" would turn
  // into an angle bracket that was never in the text.
  for (std::size_t q; (q = json.find("&amp;")) != std::string::npos;) json.replace(q, 5, "&");
  const auto check = nlohmann::json::parse(json, nullptr, false);
  ASSERT_TRUE(check.is_object()) << json;
  EXPECT_TRUE(check["errors"].empty()) << check["errors"].dump();
  // With no canvas at all the loop below would have nothing to reject.
  ASSERT_FALSE(check["drawn"].empty());
  for (const auto& pixels : check["drawn"]) EXPECT_GT(pixels.get<int>(), 0) << "a blank chart";
  // Index 0 is the connect step, so the step with the markup in its name is at 1.
  EXPECT_EQ(check["names"][1], evil);
  EXPECT_EQ(check["scripts"], 0);
  EXPECT_EQ(dom.find("<title>owned"), std::string::npos);

  // One screenshot of the page as it is, kept with the build.
  const std::string shot = std::string(EDC_ARTIFACTS_DIR) + "/report.png";
  fs::create_directories(EDC_ARTIFACTS_DIR);
  // With the old picture gone, finding one afterwards means that this run made it.
  fs::remove(shot);
  // Takes the untouched page, without the added hook and check.
  Browser("--window-size=1280,2400 --screenshot=" + Quote(shot), "file://" + page);
  // A missing file counts as size 0, so it fails this check instead of making file_size throw.
  EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 10000u) << shot;
}

}  // namespace
}  // namespace edc_host_test
