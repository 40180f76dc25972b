// The outputs of a run besides the JSON report: the results database, CSV files, JUnit XML read by a
// real JUnit reader, and the HTML page loaded in a real browser.
#include "OutputsTest.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "support/Wait.h"

namespace edc_host_test {
namespace {

namespace fs = std::filesystem;

// Step sets the name between double quotes in the YAML, so the inner quotes carry a backslash for
// the YAML reader. Pasted into SQL text, the apostrophe and the parenthesis would end the literal
// and the value list and let DROP TABLE run; bound as a parameter, the name stays plain text.
const char kSqlName[] = "it's \\\"x\\\"'); DROP TABLE steps; --";  // YAML escapes: it's "x"'); DROP ...
const char kSqlNameStored[] = "it's \"x\"'); DROP TABLE steps; --";

// One database file goes through the whole test, so the counts build on each other: two runs of
// three steps make 6 steps, and the run after the change to the first schema makes 9. The Column1
// rows grow by two a run: 4, 6, 8. A run added in the middle shifts the numbers after it.
TEST_F(OutputsTest, ResultsDatabaseKeepsRunsStepsAndSeriesWithNamesAsText) {
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom1Command", kSqlName, "edge1-telnet") +
               Step("ExternalDeviceCustom1Command", "again", "edge1-telnet"));
  for (int run = 0; run < 2; ++run) {
    const HostResult r = RunWith(sequence, {"--results-db", Db()});
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  }
  EXPECT_EQ(Query(Db(), "SELECT count(*) FROM runs WHERE exit_status = 0 AND ended_ms IS NOT NULL").One(),
            "2");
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
  // The inner vectors follow the SELECT list: 0 is the time, 1 the value, 2 the step index, 3 the
  // run id.
  const std::vector<std::string> steps = {rows[0][2], rows[1][2], rows[2][2], rows[3][2]};
  EXPECT_EQ(steps, (std::vector<std::string>{"2", "3", "2", "3"}));
  // Steps 2 and 3 of one run may end in the same millisecond, so equal times pass here. The next
  // check is strict, because the second run starts after the first process has ended and has to
  // connect before its step 2.
  EXPECT_LE(std::stoll(rows[0][0]), std::stoll(rows[1][0]));
  EXPECT_LT(std::stoll(rows[1][0]), std::stoll(rows[2][0]));
  EXPECT_EQ(rows[0][3], "1");
  EXPECT_EQ(rows[3][3], "2");
  EXPECT_EQ(rows[0][1], rows[1][1]);

  // group_concat promises no order, which does no harm while both outcomes are the same; the later
  // query with differing outcomes sorts the runs in a subquery first.
  EXPECT_EQ(Query(Db(), "SELECT group_concat(outcome) FROM runs").One(), "passed,passed");

  // A file of the first schema, without the teardown and outcome columns, gains them: its steps were no
  // teardown, and its runs' outcomes follow their exit statuses (none for a run killed before its end).
  sqlite3* db = nullptr;
  sqlite3_open(Db().c_str(), &db);
  // sqlite3_exec runs the statements in order and stops at the first that fails. user_version is a
  // number SQLite keeps in the file for the application; 1 makes the next run take the file for
  // one of the first schema. Run 1 gets a failing exit status and run 2 none, so there are two
  // different outcomes to derive.
  ASSERT_EQ(sqlite3_exec(db,
                         "ALTER TABLE steps DROP COLUMN teardown; ALTER TABLE runs DROP COLUMN outcome; "
                         "UPDATE runs SET exit_status = 1 WHERE id = 1; "
                         "UPDATE runs SET exit_status = NULL, ended_ms = NULL WHERE id = 2; "
                         "PRAGMA user_version = 1",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  ASSERT_EQ(RunWith(sequence, {"--results-db", Db()}).exitStatus, 0);
  EXPECT_EQ(Query(Db(), "PRAGMA user_version").One(), "4");
  // The 6 steps from before and the 3 of the new run; an old row left at null would not be
  // counted.
  EXPECT_EQ(Query(Db(), "SELECT count(*) FROM steps WHERE teardown = 0").One(), "9");
  // group_concat skips nulls, so without coalesce run 2 would vanish and the text would read
  // failed,passed.
  EXPECT_EQ(
      Query(Db(),
            "SELECT group_concat(coalesce(outcome, 'none')) FROM (SELECT outcome FROM runs ORDER BY id)")
          .One(),
      "failed,none,passed");

  // A file of the third schema gets the series index that keeps an object's rows together in time; its
  // rows stay, and a series is still read through the index.
  const char kSeries[] =
      "SELECT count(*) FROM result_rows r JOIN result_objects o ON o.id = r.object_id "
      "WHERE o.owner = 'edge1-telnet' AND r.property = 'Column1'";
  sqlite3_open(Db().c_str(), &db);
  // The older index has the same name but holds property between the object and the time, so a
  // look at the name alone could not tell the two forms apart.
  ASSERT_EQ(sqlite3_exec(db,
                         "DROP INDEX result_rows_series; "
                         "CREATE INDEX result_rows_series ON result_rows (object_id, property, time_ms); "
                         "PRAGMA user_version = 3",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  EXPECT_EQ(Query(Db(), kSeries).One(), "6");
  ASSERT_EQ(RunWith(sequence, {"--results-db", Db()}).exitStatus, 0);
  EXPECT_EQ(Query(Db(), "PRAGMA user_version").One(), "4");
  EXPECT_EQ(Query(Db(), "SELECT group_concat(name) FROM pragma_index_info('result_rows_series')").One(),
            "object_id,time_ms");
  EXPECT_EQ(Query(Db(), kSeries).One(), "8");
  const auto plan = Query(Db(), std::string("EXPLAIN QUERY PLAN ") + kSeries).Rows();
  std::string planText;
  for (const auto& row : plan) planText += row.back() + "\n";
  // property is not in the index, so SQLite has to go on to the table rows and the plan says USING
  // INDEX. If the index held property too, the plan would say USING COVERING INDEX and this search
  // would miss it.
  EXPECT_NE(planText.find("USING INDEX result_rows_series"), std::string::npos) << planText;

  // A database of a newer schema is refused before anything runs.
  sqlite3_open(Db().c_str(), &db);
  sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  const HostResult refused = RunWith(sequence, {"--results-db", Db()});
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_NE(refused.err.find("schema version 99 is newer"), std::string::npos) << refused.err;
}

// A finished step has to be in the file while the run is still going. The first two steps can end
// and the third cannot, so the database rests at two steps long enough to be looked at from
// outside.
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
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  pid_t pid = 0;
  ASSERT_TRUE(edc_test_support::WaitUntil([&] {
    std::ifstream in(pidFile);
    return static_cast<bool>(in >> pid) && pid > 0;
  }));
  // The order of the three tests matters: Query records a test failure when the file cannot be
  // opened or the SQL cannot be prepared, so first the file and then the table must be known to
  // exist before the steps are counted.
  const bool twoSteps = edc_test_support::WaitUntil([&] {
    // The schema is made in a transaction of its own: once the table shows, it is there.
    return fs::exists(Db()) &&
           Query(Db(), "SELECT count(*) FROM sqlite_master WHERE name = 'steps'").One() == "1" &&
           Query(Db(), "SELECT count(*) FROM steps").One() == "2";
  });
  kill(pid, SIGKILL);
  ASSERT_TRUE(twoSteps);
  edc_test_support::WaitUntil([&] { return kill(pid, 0) != 0; });
  // kConnect gives its step no name, and that is stored as empty text, not as null: group_concat
  // would skip a null and give "one" without the leading comma.
  EXPECT_EQ(Query(Db(), "SELECT group_concat(name) FROM (SELECT name FROM steps ORDER BY step_index)").One(),
            ",one");
  // ended_ms stays null for a run that has not come to its end; Rows turns the null into the word
  // NULL.
  EXPECT_EQ(Query(Db(), "SELECT ended_ms FROM runs").One(), "NULL");
  EXPECT_EQ(Query(Db(), "PRAGMA integrity_check").One(), "ok");
}

TEST_F(OutputsTest, CsvQuotesCommasQuotesAndLineBreaks) {
  // Once C++ and YAML have each taken off their escapes, the name holds a comma, a pair of double
  // quotes and a line break, so one field needs CSV quoting for three reasons.
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom1Command", "a, \\\"b\\\"\\nc", "edge1-telnet"));
  const HostResult r = RunWith(sequence, {"--csv", Dir() + "/csv"});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const std::string steps = edc_test_support::ReadFile(Dir() + "/csv/steps.csv");
  EXPECT_EQ(steps.rfind("step,command,name,outcome,", 0), 0u) << steps;
  // The leading \r\n ties the match to the start of a record. Records end in \r\n, while the line
  // break inside the name stays a bare \n; the quotes around b are doubled and the field as a
  // whole is quoted.
  EXPECT_NE(steps.find("\r\n2,ExternalDeviceCustom1Command,\"a, \"\"b\"\"\nc\",passed,passed,true,"),
            std::string::npos)
      << steps;
  const std::string results =
      edc_test_support::ReadFile(Dir() + "/csv/ExternalDeviceCustom1CommandResults.csv");
  EXPECT_EQ(results.rfind("time,view,owner,name,Timestamp,Column1,", 0), 0u) << results;
  // The two commas enclose an empty view column: these rows come from a step's results, not from a
  // view.
  EXPECT_NE(results.find(",,edge1-telnet,ExternalDeviceCustom1CommandResults 1,"), std::string::npos)
      << results;
}

TEST_F(OutputsTest, JUnitReaderSeesThePassedAndTheFailedStep) {
  // The router maps no CUSTOM3: that step fails, though it is expected to pass.
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom3Command", "<routes & more>", "edge1-telnet"));
  const std::string junit = Dir() + "/junit.xml";
  const HostResult r = RunWith(sequence, {"--junit", junit});
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  const auto parsed = ReadJUnit(junit);
  ASSERT_TRUE(parsed.is_object());
  EXPECT_EQ(parsed["tests"], 2);
  EXPECT_EQ(parsed["failures"], 1);
  const auto& suite = parsed["testsuite"][0];
  EXPECT_EQ(suite["name"], "sequence.yaml");
  ASSERT_EQ(suite["testcase"].size(), 2u);
  const auto& passed = suite["testcase"][0];
  EXPECT_EQ(passed["classname"], "ExternalDeviceSessionConnectCommand");
  EXPECT_FALSE(passed.contains("failure"));
  ASSERT_TRUE(passed.contains("system-out"));
  EXPECT_NE(passed["system-out"][0].get<std::string>().find("connected to"), std::string::npos);
  const auto& failed = suite["testcase"][1];
  EXPECT_EQ(failed["name"], "step 2 <routes & more>");
  EXPECT_EQ(failed["classname"], "ExternalDeviceCustom3Command");
  ASSERT_TRUE(failed.contains("failure"));
  EXPECT_EQ(failed["failure"][0]["message"], r.report["steps"][1]["errorText"]);
  // Without this check, two empty texts would also satisfy the comparison before it.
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
  for (const std::string& file :
       {Db(), Dir() + "/csv/steps.csv", Dir() + "/junit.xml", Dir() + "/report.html"}) {
    // The database is searched as file content like the others, so a secret would also show up
    // outside the columns that a query names.
    const std::string text = edc_test_support::ReadFile(file);
    // An empty text holds no secret either, so an output that came out empty has to fail here and
    // not pass the search.
    ASSERT_FALSE(text.empty()) << file;
    for (const char* secret : {"telnet-edge-7", "ssh-core-7", "enable-edge-7"})
      EXPECT_EQ(text.find(secret), std::string::npos) << file << " holds " << secret;
  }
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
// The view watches one property of sw. The wait between start and stop gives the counters time to
// move and the view time to take several samples.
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
  // The report's point count for this series is the measure for the database, which must hold a
  // row for each point. It stays 0 if the series is missing, and the check for at least three
  // points then fails.
  std::size_t points = 0;
  for (const auto& s : r.report["series"])
    if (s["name"] == "sw/p0.Total Tx Count (pkts)") points = s["points"].size();
  ASSERT_GE(points, 3u) << r.report["series"].dump();

  const auto rows = Query(Db(),
                          "SELECT r.time_ms, r.number, r.series FROM result_rows r "
                          "JOIN result_objects o ON o.id = r.object_id "
                          "WHERE o.owner = ? AND r.property = ? AND r.view = ? ORDER BY r.time_ms")
                        .Bind("sw/p0")
                        .Bind("TotalTxCount")
                        .Bind("counters")
                        .Rows();
  ASSERT_EQ(rows.size(), points);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_LE(std::stoll(rows[i - 1][0]), std::stoll(rows[i][0]));
    EXPECT_LE(std::stod(rows[i - 1][1]), std::stod(rows[i][1]));
    EXPECT_EQ(rows[i][2], "sw/p0.Total Tx Count (pkts)");
  }
  const std::string csv = edc_test_support::ReadFile(Dir() + "/csv/ExternalDevicePortResults.csv");
  EXPECT_EQ(csv.rfind("time,view,owner,name,TotalTxCount\r\n", 0), 0u) << csv;
  EXPECT_NE(csv.find(",counters,sw/p0,"), std::string::npos) << csv;
  EXPECT_NE(edc_test_support::ReadFile(Dir() + "/report.html").find("\"name\":\"sw/p0 Total Tx Count\""),
            std::string::npos);
}

// Outputs keep what their end needs on disk while the run goes: a long run's files come out whole, and
// nothing is left beside them.
TEST_F(OutputsTest, ALongRunsOutputsComeOutWholeFromWhatWaitedOnDisk) {
  constexpr int kSteps = 700;
  std::string steps = kConnect;
  for (int i = 0; i < kSteps; ++i)
    steps += Step("ExternalDeviceCustom1Command", "custom " + std::to_string(i), "edge1-telnet, core1-ssh");
  const std::string out = Dir() + "/out";
  fs::create_directories(out);
  const HostResult r = RunWith(Sequence(steps), {"--csv", out + "/csv", "--junit", out + "/junit.xml",
                                                 "--html", out + "/report.html"});
  ASSERT_EQ(r.exitStatus, 0) << r.err.substr(0, 3000);

  const std::string csvSteps = ReadFile(out + "/csv/steps.csv");
  // One line break per record: the header, the connect and 700 steps give 702. The count works
  // because these names contain no line break.
  EXPECT_EQ(std::count(csvSteps.begin(), csvSteps.end(), '\n'), kSteps + 2);
  // The loop counts from 0 and the connect is step 1, so custom i is step i + 2: custom 699 is
  // step 701.
  EXPECT_NE(csvSteps.find("\r\n701,ExternalDeviceCustom1Command,custom 699,passed,"), std::string::npos);

  // A row per result object and step end (steps that ended in one millisecond share it), in time order,
  // each with every column.
  std::istringstream results(ReadFile(out + "/csv/ExternalDeviceCustom1CommandResults.csv"));
  std::string line;
  std::getline(results, line);
  EXPECT_EQ(line.rfind("time,view,owner,name,Timestamp,Column1,", 0), 0u) << line;
  const auto columns = std::count(line.begin(), line.end(), ',');
  std::vector<std::string> rows;
  for (; std::getline(results, line);) {
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), columns) << line;
    rows.push_back(line);
  }
  // Two sessions answer, so there are two result objects: at least one row for each, and at most 2
  // * 700 = 1400, one per object and step. Step ends that share a millisecond bring the number
  // down.
  EXPECT_GE(rows.size(), 2u);
  EXPECT_LE(rows.size(), std::size_t{2 * kSteps});
  // Rows are compared by their first 24 characters, at the head where the time stands, so that
  // rows of the same time may come in either order of owner.
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
    return a.substr(0, 24) < b.substr(0, 24);
  }));

  const auto junit = ReadJUnit(out + "/junit.xml");
  ASSERT_TRUE(junit.is_object());
  EXPECT_EQ(junit["tests"], kSteps + 1);
  ASSERT_EQ(junit["testsuite"][0]["testcase"].size(), std::size_t{kSteps + 1});
  // Numbered to the width of the count, so that a reader sorting by name keeps the run's order.
  const auto& cases = junit["testsuite"][0]["testcase"];
  EXPECT_EQ(cases[1]["name"], "step 002 custom 0");
  EXPECT_EQ(cases[kSteps]["name"], "step 701 custom 699");
  std::vector<std::string> names;
  for (const auto& c : cases) names.push_back(c["name"]);
  // Without the padding, "step 10" would sort ahead of "step 2"; "step 002" and "step 010" sort as
  // they ran.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

  // Each series of the page has a point per step end.
  const std::string page = ReadFile(out + "/report.html");
  const std::string open = "<script type=\"application/json\" id=\"edc-charts\">";
  const std::size_t at = page.find(open);
  ASSERT_NE(at, std::string::npos);
  // The chart data is the JSON between the opening script tag and the next closing one. With
  // exceptions switched off, bad JSON gives a discarded value, which the is_object check catches.
  const auto charts = nlohmann::json::parse(
      page.substr(at + open.size(), page.find("</script>", at) - at - open.size()), nullptr, false);
  ASSERT_TRUE(charts.is_object()) << page.substr(at, 2000);
  // The values stand still from step to step: every series waits in the chooser.
  ASSERT_FALSE(charts["choices"].empty()) << page.substr(at, 2000);
  // A series can stand in either list, so both are walked. It has 700 points and not 701, because
  // the connect ends before there is a result to record.
  for (const char* list : {"charts", "choices"})
    for (const auto& chart : charts[list])
      for (const auto& series : chart["series"])
        EXPECT_EQ(series["points"].size(), std::size_t{kSteps}) << series["name"];

  // directory_iterator does not go down into subfolders, so csv is named as well. rfind at
  // position 0 finds a dot only as the first character of the name.
  for (const std::string& folder : {out, out + "/csv"})
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().rfind('.', 0), std::string::npos) << entry.path();
}

TEST_F(OutputsTest, AnOutputThatCannotBeWrittenIsNamedAndTheOthersAreStillWritten) {
  fs::create_directories(Dir() + "/csv/steps.csv");  // a folder where the file should go
  const std::string sequence = Sequence(kConnect);
  const HostResult r = RunWith(sequence, {"--csv", Dir() + "/csv", "--junit", Dir() + "/junit.xml"});
  // The connect itself passes; the status is 1 because of the output alone.
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("edc-host: --csv " + Dir() + "/csv: cannot write"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_regular_file(Dir() + "/junit.xml"));
  ASSERT_TRUE(r.report.is_object());
  EXPECT_EQ(r.report["exitStatus"], 1);
}

// Loads the page in headless Chromium with a check of our own added: script errors, the pixels drawn on
// each chart's canvas, and what the step names show.
class HtmlInBrowserTest : public BrowserTest {
 protected:
  // What the page shows once loaded (the check below, run in it); `dom` is the page as it ended.
  nlohmann::json Check(std::string html, std::string& dom);
};

// Goes in at the very start of the head: an error listener hears only what happens after it is
// added, so it has to run before the page's own scripts.
const char kErrorHook[] =
    "<script>window.edcErrors = []; window.addEventListener('error', function (e) { "
    "window.edcErrors.push(String(e.message)); });</script>";
// Waits 200 ms after load so that the charts can draw. getImageData gives four bytes a pixel, red,
// green, blue and alpha, so starting at 3 and stepping by 4 reads the alphas; a canvas nobody drew
// on has them all at 0. The findings go into a pre element as JSON, because --dump-dom prints the
// DOM and nothing else of the page's state.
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
  var cells = [];
  document.querySelectorAll('td').forEach(function (td) { cells.push(td.textContent); });
  var out = document.createElement('pre');
  out.id = 'edc-check';
  out.textContent = JSON.stringify({errors: window.edcErrors, drawn: drawn, names: names, cells: cells,
                                    scripts: document.querySelectorAll('body table script').length});
  document.body.appendChild(out);
}, 200); });
</script>)";

// Puts kErrorHook and kCheck into a copy of the page, loads the copy and reads the JSON back out
// of the dumped DOM. When the result is missing or is not an object, a test failure is recorded
// here, and callers still have to assert is_object before they index into it.
nlohmann::json HtmlInBrowserTest::Check(std::string html, std::string& dom) {
  html.insert(html.find("<head>") + 6, kErrorHook);
  // The last closing body tag is taken, since the page's own texts or scripts may contain an
  // earlier one.
  html.insert(html.rfind("</body>"), kCheck);
  const std::string checked = Write("checked.html", html);
  // Under a virtual time budget Chromium runs timers ahead of the clock, so the check's 200 ms
  // timeout fires well within the 5000 ms and before the DOM is dumped.
  dom = Browser("--virtual-time-budget=5000 --dump-dom", "file://" + checked);
  const auto at = dom.find("<pre id=\"edc-check\">");
  if (at == std::string::npos) {
    ADD_FAILURE() << dom.substr(0, 2000);
    return nullptr;
  }
  // 20 is the length of the opening pre tag that was searched for.
  std::string json = dom.substr(at + 20, dom.find("</pre>", at) - at - 20);
  for (std::size_t q; (q = json.find("&quot;")) != std::string::npos;) json.replace(q, 6, "\"");
  for (std::size_t q; (q = json.find("&lt;")) != std::string::npos;) json.replace(q, 4, "<");
  for (std::size_t q; (q = json.find("&gt;")) != std::string::npos;) json.replace(q, 4, ">");
  // The ampersand is decoded last: a page text that itself reads &lt; is dumped as &amp;lt; and
  // must come back as &lt;. Decoded first, it would go on to become an angle bracket.
  for (std::size_t q; (q = json.find("&amp;")) != std::string::npos;) json.replace(q, 5, "&");
  auto check = nlohmann::json::parse(json, nullptr, false);
  if (!check.is_object()) ADD_FAILURE() << json;
  return check;
}

TEST_F(HtmlInBrowserTest, PageLoadsOfflineDrawsEveryChartAndShowsMarkupAsText) {
  // If the page took this name for markup, the script would change the title and the bold tag
  // would disappear from the cell's text.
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
  std::string dom;
  const auto check = Check(html, dom);
  ASSERT_TRUE(check.is_object());
  EXPECT_TRUE(check["errors"].empty()) << check["errors"].dump();
  ASSERT_FALSE(check["drawn"].empty());
  for (const auto& pixels : check["drawn"]) EXPECT_GT(pixels.get<int>(), 0) << "a blank chart";
  // Index 1 is step 2, after the connect. textContent leaves tags out, so finding the full name
  // with its tags shows that they were escaped.
  EXPECT_EQ(check["names"][1], evil);
  EXPECT_EQ(check["scripts"], 0);
  EXPECT_EQ(dom.find("<title>owned"), std::string::npos);

  // One screenshot of the page as it is, kept with the build.
  const std::string shot = std::string(EDC_ARTIFACTS_DIR) + "/report.png";
  fs::create_directories(EDC_ARTIFACTS_DIR);
  // A screenshot left by an earlier run of the test must not pass for a new one.
  fs::remove(shot);
  Browser("--window-size=1280,2400 --screenshot=" + Quote(shot), "file://" + page);
  EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 10000u) << shot;
}

// Texts a device sends with characters XML 1.0 cannot hold: U+FFFF and SOH in a result column, U+FFFE and
// DEL in an error.
const char kOddTextScenario[] =
    "rules:\n"
    "  - request: Dut_1.CustomizedCommand\n"
    "    session: edge1-telnet\n"
    "    ColumnCount: 6\n"
    "    Result: [\"1\", \"2\", \"3\", \"4\", \"5\", \"a\\uFFFFb\\x01c\"]\n"
    "  - request: Dut_1.CustomizedCommand\n"
    "    session: core1-ssh\n"
    "    Return: false\n"
    "    ErrorInfo: \"bad\\uFFFE\\x7fend\"\n";
// Each character that is taken out leaves one U+FFFD in its place, so the letters around it keep
// their positions.
const char kCleanColumn[] = "a\uFFFDb\uFFFDc";
const char kCleanError[] = "bad\uFFFD\uFFFDend";

TEST_F(HtmlInBrowserTest, DeviceTextsReachJUnitAndThePageWithWhatXmlCannotHoldReplaced) {
  const std::string sequence =
      Sequence(kConnect + Step("ExternalDeviceCustom1Command", "columns", "edge1-telnet") +
               Step("ExternalDeviceCustom1Command", "error", "core1-ssh"));
  const std::string junit = Dir() + "/junit.xml";
  const std::string page = Dir() + "/report.html";
  const HostResult r =
      RunWith(sequence, {"--junit", junit, "--html", page}, Write("scenario.yaml", kOddTextScenario));
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;
  // The device's texts reach the run as they were sent.
  ASSERT_NE(r.reportText.find("a\uFFFFb\\u0001c"), std::string::npos) << r.reportText.substr(0, 3000);
  for (const std::string& file : {junit, page}) {
    // The JSON report keeps the device's characters, but neither of these two files may hold them
    // raw.
    const std::string text = edc_test_support::ReadFile(file);
    for (const char* raw : {"\uFFFF", "\uFFFE", "\x01", "\x7f"})
      EXPECT_EQ(text.find(raw), std::string::npos) << file;
  }

  const auto parsed = ReadJUnit(junit);
  ASSERT_TRUE(parsed.is_object());
  const auto& failed = parsed["testsuite"][0]["testcase"][2];
  ASSERT_TRUE(failed.contains("failure")) << failed.dump();
  EXPECT_NE(failed["failure"][0]["message"].get<std::string>().find(kCleanError), std::string::npos)
      << failed.dump();

  std::string dom;
  const auto check = Check(edc_test_support::ReadFile(page), dom);
  ASSERT_TRUE(check.is_object());
  EXPECT_TRUE(check["errors"].empty()) << check["errors"].dump();
  const auto& cells = check["cells"];
  EXPECT_NE(std::find(cells.begin(), cells.end(), kCleanColumn), cells.end()) << cells.dump();
  // The error cell may hold more than the device's text, so this searches within the cells, where
  // the column before had to match a whole cell.
  EXPECT_NE(std::find_if(cells.begin(), cells.end(),
                         [](const auto& c) {
                           // c has a deduced type here, so the word template is needed for the
                           // compiler to read get<...> as a template call.
                           return c.template get<std::string>().find(kCleanError) != std::string::npos;
                         }),
            cells.end())
      << cells.dump();
}

TEST_F(OutputsTest, CsvCellsThatASpreadsheetWouldRunStartWithAQuote) {
  // A leading =, +, -, @, tab or carriage return makes a spreadsheet read a cell as a formula, so
  // an apostrophe goes in front. A plain number keeps its sign: -3 stays as it is, while -1+2
  // becomes '-1+2. In a=b the sign is not at the start. The apostrophe comes before the CSV
  // quoting: =1,2 first becomes '=1,2 and is then quoted for its comma.
  struct Case {
    const char* name;   // as YAML writes it
    const char* field;  // as steps.csv holds it
  } cases[] = {
      {"=1+2", "'=1+2"},    {"+1+2", "'+1+2"},    {"-1+2", "'-1+2"},     {"@SUM(A1:A2)", "'@SUM(A1:A2)"},
      {"\\tx", "'\tx"},     {"\\rx", "\"'\rx\""}, {"=1,2", "\"'=1,2\""}, {"-3", "-3"},
      {"+1.5e3", "+1.5e3"}, {"a=b", "a=b"},
  };
  std::string steps;
  // The wait steps come ahead of the connect, so case i is step i + 1 in steps.csv, which the loop
  // over the cases relies on.
  for (const Case& c : cases) steps += "  - wait: 0\n    name: \"" + std::string(c.name) + "\"\n";
  // A device's text in a result column too.
  const std::string scenario = Write("scenario.yaml",
                                     "rules:\n"
                                     "  - request: Dut_1.CustomizedCommand\n"
                                     "    ColumnCount: 6\n"
                                     "    Result: [\"-1\", \"2\", \"3\", \"4\", \"5\", "
                                     "\"=HYPERLINK(\\\"http://x\\\")\"]\n");
  const HostResult r =
      RunWith(Sequence(steps + kConnect + Step("ExternalDeviceCustom1Command", "columns", "edge1-telnet")),
              {"--csv", Dir() + "/csv"}, scenario);
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const std::string csv = edc_test_support::ReadFile(Dir() + "/csv/steps.csv");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NE(csv.find("\r\n" + std::to_string(i + 1) + ",wait," + cases[i].field + ",passed,"),
              std::string::npos)
        << cases[i].name << "\n"
        << csv;
  const std::string results =
      edc_test_support::ReadFile(Dir() + "/csv/ExternalDeviceCustom1CommandResults.csv");
  // Both rules in one row: -1 is a number and stays bare, while the device's formula gets the
  // apostrophe and then has its inner quotes doubled.
  EXPECT_NE(results.find(",-1,2,3,4,5,\"'=HYPERLINK(\"\"http://x\"\")\""), std::string::npos) << results;
}

}  // namespace
}  // namespace edc_host_test
