// The run page and the history page as a reader sees them, in headless Chromium at two window widths: no
// script error, no column cut, charts with labelled axes and short legends, the summary, the filter and the
// folds; the history drawn from a database that runs of edc-host wrote; the report's usage errors.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "OutputsTest.h"

namespace edc_host_test {
namespace {

namespace fs = std::filesystem;

// Run in the page once it is loaded; writes its verdict into the page for --dump-dom to carry out.
const char kVerdict[] = R"(<script>
window.edcErrors = [];
window.addEventListener('error', function (e) { window.edcErrors.push(String(e.message)); });
window.addEventListener('load', function () { setTimeout(function () {
  var v = { errors: window.edcErrors, width: document.documentElement.clientWidth, cut: [], drawn: [],
            charts: [], folds: [], shownWhenFiltered: [], links: [], choices: [], grid: [] };
  var page = document.documentElement;
  if (page.scrollWidth > page.clientWidth) v.cut.push('the page: ' + page.scrollWidth);
  document.querySelectorAll('table').forEach(function (t, i) {
    if (t.scrollWidth > t.clientWidth) v.cut.push('table ' + (t.id || i) + ': ' + t.scrollWidth + ' > ' + t.clientWidth);
  });
  document.querySelectorAll('td, th').forEach(function (c) {
    if (c.scrollWidth > c.clientWidth) v.cut.push('cell ' + c.textContent.slice(0, 30));
  });
  document.querySelectorAll('canvas').forEach(function (c) {
    var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, n = 0;
    for (var i = 3; i < d.length; i += 4) if (d[i]) n++;
    v.drawn.push(n);
  });
  Object.values(Chart.instances).forEach(function (c) {
    v.charts.push({ canvas: c.canvas.id, x: c.options.scales.x.title.text, y: c.options.scales.y.title.text,
                    legends: c.data.datasets.map(function (d) { return d.label; }),
                    points: c.data.datasets.map(function (d) { return d.data.length; }) });
  });
  document.querySelectorAll('details.step').forEach(function (d) { v.folds.push({ id: d.id, text: d.textContent }); });
  var filter = document.getElementById('edc-filter');
  if (filter) {
    filter.value = 'unexpected';
    filter.dispatchEvent(new Event('change'));
    document.querySelectorAll('details.step, #steps tr:not(:first-child)').forEach(function (e) {
      if (e.offsetParent !== null) v.shownWhenFiltered.push(e.id || e.textContent.slice(0, 12));
    });
    filter.value = 'all';
    filter.dispatchEvent(new Event('change'));
  }
  document.querySelectorAll('#unexpected a').forEach(function (a) {
    var target = document.getElementById(a.getAttribute('href').slice(1));
    v.links.push(target ? target.tagName + ' ' + target.id : 'nothing at ' + a.getAttribute('href'));
  });
  document.querySelectorAll('#edc-chooser option').forEach(function (o) { v.choices.push(o.textContent); });
  document.querySelectorAll('#grid tr').forEach(function (tr) {
    var row = [];
    tr.querySelectorAll('td, th').forEach(function (c) { row.push((c.className ? c.className + ':' : '') + c.textContent); });
    v.grid.push(row);
  });
  v.summary = (document.getElementById('summary') || {}).textContent;
  v.noRuns = (document.getElementById('no-runs') || {}).textContent;
  var out = document.createElement('pre');
  out.id = 'edc-verdict';
  out.textContent = JSON.stringify(v);
  document.body.appendChild(out);
}, 300); });
</script>)";

// A step with a long name and an error with an unbroken token: the widest a steps table gets.
const std::string kLongToken(160, 'x');
// Stops inside an open YAML quote, so it is no valid scenario by itself: whoever uses it appends
// the rest of the error message, the closing quote and a line break.
const char kScenario[] =
    "notifyIntervalMs: 40\n"
    "rules:\n"
    "  - request: Dut_1.CustomizedCommand\n"
    "    session: core1-ssh\n"
    "    Return: false\n"
    "    ErrorInfo: \"the device refused the command: ";

// Verdict loads a copy of a page with kVerdict inside and hands back what the script found; Load
// does so at both widths and checks what must hold for any page. The tests then look at what is
// particular to the run page or the history page.
class PagesTest : public BrowserTest {
 protected:
  // Seven steps, which the tests refer to by number: 1 connect, 2 start statistics, 3 counters, 4
  // wait, 5 show version, 6 stop statistics, 7 save the mapping. Under kScenario, step 5 fails,
  // since it is the one custom command sent to core1-ssh. The view asks for Timestamp as well, so
  // that the charts can be shown to leave it out.
  static std::string RunPageSequence() {
    return "views:\n"
           "  - {name: counters, resultClass: ExternalDevicePortResults, objects: [core1],"
           " properties: [TotalTxCount, TotalRxCount, Timestamp], interval: 100}\n"
           "steps:\n" +
           kConnect +
           "  - command: ExternalDevicePortStatsStartCommand\n    properties: {HandleList: [core1]}\n" +
           Step("ExternalDeviceCustom2Command", "counters", "edge1") +
           "  - command: WaitCommand\n    properties: {WaitTime: 1}\n" +
           Step("ExternalDeviceCustom1Command", "show version " + kLongToken, "core1-ssh") +
           "  - command: ExternalDevicePortStatsStopCommand\n    properties: {HandleList: [core1]}\n"
           "  - command: ExternalDeviceSaveCommandMappingCommand\n    name: write the mapping files back\n";
  }

  // The page's verdict at a window `width` px wide.
  nlohmann::json Verdict(const std::string& page, int width) {
    // Works like a page check in three moves: put the script in, load the copy, cut the JSON out
    // of the dumped DOM. A null result always comes with a recorded test failure.
    std::string html = edc_test_support::ReadFile(page);
    const auto head = html.find("<head>");
    if (head == std::string::npos) {
      ADD_FAILURE() << page << " has no head";
      return nullptr;
    }
    // 6 is the length of the head tag. Right behind it, the script's error listener is in place
    // before the page's own scripts run, while its measuring waits for the load event.
    html.insert(head + 6, kVerdict);
    const std::string checked = Write("verdict-" + std::to_string(width) + ".html", html);
    // The window width decides the layout that is measured. The virtual time budget lets the
    // script's 300 ms timeout run out before the DOM is dumped.
    const std::string dom =
        Browser("--window-size=" + std::to_string(width) + ",1000 --virtual-time-budget=5000 --dump-dom",
                "file://" + checked);
    const auto at = dom.find("<pre id=\"edc-verdict\">");
    if (at == std::string::npos) {
      ADD_FAILURE() << dom.substr(0, 2000);
      return nullptr;
    }
    std::string json = dom.substr(at + 22, dom.find("</pre>", at) - at - 22);
    // The ampersand stands last in the list, so that a text reading &lt; in the page, dumped as
    // &amp;lt;, comes back as &lt; and not as an angle bracket.
    for (const auto& [entity, c] : {std::pair<std::string, std::string>{"&quot;", "\""},
                                    {"&lt;", "<"},
                                    {"&gt;", ">"},
                                    {"&nbsp;", "\u00a0"},
                                    {"&amp;", "&"}})
      for (std::size_t q; (q = json.find(entity)) != std::string::npos;) json.replace(q, entity.size(), c);
    auto verdict = nlohmann::json::parse(json, nullptr, false);
    if (!verdict.is_object()) ADD_FAILURE() << json;
    return verdict;
  }

  // Both widths: no script error, nothing cut, every canvas drawn; a screenshot of each kept with the build.
  std::vector<nlohmann::json> Load(const std::string& page, const std::string& shotName) {
    // When a verdict fails, the result is an empty vector and a caller's loop over it does
    // nothing; the test still fails through the failure that Verdict recorded. Otherwise there are
    // two entries, the narrow window first.
    std::vector<nlohmann::json> verdicts;
    for (int width : {1000, 1400}) {
      nlohmann::json v = Verdict(page, width);
      if (!v.is_object()) return {};
      // The window the page was laid out in, less its scroll bar.
      EXPECT_LE(v["width"].get<int>(), width);
      EXPECT_GT(v["width"].get<int>(), width - 30);
      EXPECT_TRUE(v["errors"].empty()) << width << ": " << v["errors"].dump();
      EXPECT_TRUE(v["cut"].empty()) << width << ": " << v["cut"].dump();
      for (const auto& pixels : v["drawn"]) EXPECT_GT(pixels.get<int>(), 0) << width << ": a blank chart";
      const fs::path shot =
          fs::path(EDC_ARTIFACTS_DIR) / "pages" / (shotName + "-" + std::to_string(width) + ".png");
      fs::create_directories(shot.parent_path());
      // Removed first, so that a picture from an earlier run cannot satisfy the size check.
      fs::remove(shot);
      // The picture is taken of the page itself, not of the copy with the script, whose verdict
      // would otherwise stand at its end.
      Browser("--window-size=" + std::to_string(width) + ",2400 --screenshot=" + Quote(shot.string()),
              "file://" + page);
      EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0, 10000u) << shot;
      verdicts.push_back(std::move(v));
    }
    return verdicts;
  }

  HostResult Report(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"report"};
    all.insert(all.end(), args.begin(), args.end());
    return Run(all, false);
  }
};

TEST_F(PagesTest, RunPageSummarisesFiltersFoldsAndChartsWhatChangesAtBothWidths) {
  const std::string sequence = Write("sequence.yaml", RunPageSequence());
  const std::string scenario = Write("scenario.yaml", kScenario + kLongToken + "\"\n");
  const std::string page = Dir() + "/report.html";
  const HostResult r = RunWith(sequence, {"--html", page}, scenario);
  ASSERT_EQ(r.exitStatus, 1) << r.out << r.err;

  // textContent joins the parts of the summary without spaces. The expected text therefore reads
  // as the outcome failed, then 6 passed, 1 failed, 0 skipped, 6 as expected, 1 not as expected,
  // and took with the duration, which varies and is left out of the match.
  for (const nlohmann::json& v : Load(page, "run-page")) {
    // The counts, then how long the run took.
    EXPECT_EQ(v["summary"].get<std::string>().rfind(
                  "failed6 passed1 failed0 skipped6 as expected1 not as expectedtook ", 0),
              0u)
        << v["summary"];
    // The step not as expected is linked to its fold, and is all the filter leaves.
    EXPECT_EQ(v["links"], nlohmann::json::array({"DETAILS step-5"}));
    // With the filter set to unexpected, the script collects the rows and folds that are still
    // laid out; a hidden element has no offsetParent. An entry is the element's id, or the start
    // of its text if it has none. Step 5 should leave two: its fold and its table row.
    std::set<std::string> shown(v["shownWhenFiltered"].begin(), v["shownWhenFiltered"].end());
    EXPECT_EQ(shown.count("step-5"), 1u) << v["shownWhenFiltered"].dump();
    EXPECT_EQ(shown.size(), 2u) << "its row and its fold: " << v["shownWhenFiltered"].dump();

    // Each fold holds the step's log lines, its traffic and its files.
    ASSERT_EQ(v["folds"].size(), 7u);
    for (const auto& fold : v["folds"]) {
      const std::string text = fold["text"];
      EXPECT_NE(text.find("Requests and replies"), std::string::npos) << text;
      EXPECT_NE(text.find("Log"), std::string::npos) << text;
    }
    EXPECT_NE(v["folds"][4]["text"].get<std::string>().find("the device refused the command"),
              std::string::npos);
    // Index 6 is step 7, whose command writes the mapping files, so its fold has to name them.
    EXPECT_NE(v["folds"][6]["text"].get<std::string>().find("written Templates/"), std::string::npos)
        << v["folds"][6]["text"];

    // The views' counters change: one chart per property, each line named by port path and quantity, each
    // axis labelled; Timestamp is never drawn, and the results that stood still wait in the chooser.
    std::map<std::string, nlohmann::json> byY;
    // Charts are looked up by the title of their y axis. The chooser's chart is left out, because
    // it may share a title with another and would take its place in the map.
    for (const auto& c : v["charts"])
      if (c["canvas"] != "chart-choice") byY[c["y"]] = c;
    ASSERT_EQ(byY.size(), 2u) << v["charts"].dump();
    // The view names core1 alone, and its two ports each give a line.
    EXPECT_EQ(byY["Total Tx Count (pkts)"]["legends"],
              nlohmann::json::array({"core1/xe-0/0/0 Total Tx Count", "core1/xe-0/0/1 Total Tx Count"}));
    EXPECT_EQ(byY["Total Rx Count (pkts)"]["x"], "time (s)");
    for (const auto& c : v["charts"])
      EXPECT_EQ(c["y"].get<std::string>().find("Timestamp"), std::string::npos);
    ASSERT_FALSE(v["choices"].empty());
    EXPECT_EQ(v["choices"][0], "edge1-telnet Column1 (ExternalDeviceCustom2CommandResults)")
        << v["choices"].dump();
    for (const auto& choice : v["choices"])
      EXPECT_EQ(choice.get<std::string>().find("Timestamp"), std::string::npos);
  }
}

TEST_F(PagesTest, ThePasswordsOfTheProjectReachNoFoldOfThePage) {
  const std::string sequence = Write("sequence.yaml", "steps:\n" + kConnect);
  const std::string page = Dir() + "/report.html";
  const HostResult r = RunWith(sequence, {"--html", page, "--log-level", "debug"});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const std::string html = edc_test_support::ReadFile(page);
  // At debug the folds hold the traffic: the connect's requests and their replies.
  EXPECT_NE(html.find("sent Request #"), std::string::npos);
  EXPECT_NE(html.find("received Reply #"), std::string::npos);
  // The two checks before this show that the folds do hold the traffic, so a password that is not
  // found here was masked or left out and not simply never logged.
  for (const char* secret : {"telnet-edge-7", "ssh-core-7", "vmware-host-7", "enable-edge-7"})
    EXPECT_EQ(html.find(secret), std::string::npos) << secret;
}

// Three runs into one database: two of one sequence (the second with a step that fails), one of another.
class HistoryTest : public PagesTest {
 protected:
  // The order of the runs fixes their numbers in the new database, which the tests rely on: #1 is
  // main.yaml passing, #2 is main.yaml with the failing device, #3 is other.yaml, which has a
  // third step named pause. The markup in the step name is there to show up as text in the grid.
  void SetUp() override {
    const std::string steps =
        kConnect + Step("ExternalDeviceCustom1Command", "version <b>1</b>", "core1-ssh");
    const std::string main = Write("main.yaml", "steps:\n" + steps);
    const std::string other = Write("other.yaml", "steps:\n" + steps + "  - wait: 0\n    name: pause\n");
    // Closes the quote that kScenario leaves open; the device's error message then ends in x.
    const std::string fails = Write("fails.yaml", kScenario + std::string("x\"\n"));
    for (const auto& [sequence, scenario] :
         std::vector<std::pair<std::string, std::string>>{{main, ""}, {main, fails}, {other, ""}}) {
      std::vector<std::string> args = {
          "run", Examples() + "/project.yaml", "--sequence", sequence, "--data-dir", Data(), "--results-db",
          Db()};
      if (!scenario.empty()) args.insert(args.end(), {"--scenario", scenario});
      const HostResult r = Run(args);
      // Status 1 is right for the second run, whose step fails. Status 2 means that the run was
      // refused, and the history would lack a run; a fatal failure in SetUp keeps the test body
      // from running.
      ASSERT_NE(r.exitStatus, 2) << r.out << r.err;
    }
  }
};

TEST_F(HistoryTest, DrawsPassRateDurationTheStepGridAndAChosenSeriesAcrossTheRuns) {
  const std::string page = Dir() + "/history.html";
  const std::string before = edc_test_support::ReadFile(Db());
  const HostResult r = Report({Db(), "--html", page});
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  const std::string after = edc_test_support::ReadFile(Db());
  // Compared inside EXPECT_TRUE, so that a difference prints the message and not the bytes of two
  // databases.
  EXPECT_TRUE(before == after) << "the report wrote to the database";

  for (const nlohmann::json& v : Load(page, "history-page")) {
    // Rows: step index and name; columns: the runs, oldest first; as expected green, not red.
    ASSERT_EQ(v["grid"].size(), 4u) << v["grid"].dump();
    // A grid cell comes from the script as its class, a colon and its text, or as the text alone
    // when it has no class, as in this header row.
    EXPECT_EQ(v["grid"][0], nlohmann::json::array({"Step", "Name", "#1", "#2", "#3"}));
    EXPECT_EQ(v["grid"][1], nlohmann::json::array({"1", "ExternalDeviceSessionConnectCommand", "grid good:✓",
                                                   "grid good:✓", "grid good:✓"}));
    // Run #2 had the refusing device, so its mark alone is bad. The tags in the name appear as
    // characters, which means that they were not taken for markup.
    EXPECT_EQ(v["grid"][2],
              nlohmann::json::array({"2", "version <b>1</b>", "grid good:✓", "grid bad:✗", "grid good:✓"}));
    // main.yaml has no third step, so runs #1 and #2 leave their cells empty; a step that a run
    // lacks counts neither as good nor as bad.
    EXPECT_EQ(v["grid"][3], nlohmann::json::array({"3", "pause", "grid:", "grid:", "grid good:✓"}));

    std::map<std::string, nlohmann::json> byY;
    for (const auto& c : v["charts"]) byY[c["y"]] = c;
    // points holds one number per line of a chart: a single line with three points, one for each
    // run.
    EXPECT_EQ(byY["steps as expected (%)"]["points"], nlohmann::json::array({3}));
    EXPECT_EQ(byY["duration (s)"]["x"], "run");
    // The chosen series: a line per run that holds it.
    ASSERT_FALSE(v["choices"].empty());
    EXPECT_NE(
        std::find(
            v["choices"].begin(), v["choices"].end(),
            "core1-ssh Column1 (ExternalDeviceCustom1CommandResults, ExternalDeviceCustom1CommandResults 1)"),
        v["choices"].end())
        << v["choices"].dump();
    const auto chosen = std::find_if(v["charts"].begin(), v["charts"].end(),
                                     [](const auto& c) { return c["canvas"] == "chart-choice"; });
    ASSERT_NE(chosen, v["charts"].end());
    // The command failed on core1-ssh in run #2, so two lines, from runs #1 and #3, are enough.
    EXPECT_GE((*chosen)["legends"].size(), 2u) << chosen->dump();
  }
}

TEST_F(HistoryTest, LastAndSequenceChooseTheRunsAndNoneLeftIsAPageSayingSo) {
  // The sequence is chosen before the runs are counted: main.yaml with --last 1 gives #2, the
  // newest run of that sequence, though #3 is the newest in the file. A sequence can be given by
  // its file name or by its path.
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> runs;  // the grid's run columns
  } cases[] = {
      {{"--last", "2"}, {"#2", "#3"}},
      {{"--sequence", "main.yaml"}, {"#1", "#2"}},
      {{"--sequence", Dir() + "/other.yaml"}, {"#3"}},
      {{"--sequence", "main.yaml", "--last", "1"}, {"#2"}},
  };
  for (const Case& c : cases) {
    const std::string page = Dir() + "/history.html";
    std::vector<std::string> args = {Db(), "--html", page};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const HostResult r = Report(args);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    const nlohmann::json v = Verdict(page, 1000);
    ASSERT_TRUE(v.is_object());
    // The first two header cells are Step and Name; the runs start at the third.
    std::vector<std::string> header(v["grid"][0].begin() + 2, v["grid"][0].end());
    EXPECT_EQ(header, c.runs) << nlohmann::json(c.options).dump();
  }

  // A sequence that no run used is no error: the status is 0 and a page is still written, with a
  // sentence in place of the charts.
  const HostResult none = Report({Db(), "--html", Dir() + "/none.html", "--sequence", "nope.yaml"});
  ASSERT_EQ(none.exitStatus, 0) << none.out << none.err;
  const nlohmann::json v = Verdict(Dir() + "/none.html", 1000);
  ASSERT_TRUE(v.is_object());
  EXPECT_EQ(v["noRuns"], "The database holds no runs of the sequence nope.yaml.");
  EXPECT_TRUE(v["errors"].empty()) << v["errors"].dump();
}

// A database with the schema but no runs is accepted and gives a page; what follows is refused
// with status 2, one line of explanation and no page. The wording is compared exactly, so a
// changed message has to be changed here too.
TEST_F(PagesTest, ReportRefusesWhatIsNoResultsDatabaseAndBadArguments) {
  // A results database with no runs: a run whose step names no object makes the schema and stops.
  const HostResult bad =
      RunWith(Sequence(Step("ExternalDeviceCustom1Command", "x", "nobody")), {"--results-db", Db()});
  ASSERT_EQ(bad.exitStatus, 2) << bad.out << bad.err;
  const HostResult empty = Report({Db(), "--html", Dir() + "/empty.html"});
  ASSERT_EQ(empty.exitStatus, 0) << empty.err;
  EXPECT_NE(edc_test_support::ReadFile(Dir() + "/empty.html")
                .find("<p id=\"no-runs\">The database holds no runs.</p>"),
            std::string::npos);

  const std::string text = Write("notes.txt", "no database\n");
  const std::string plain = Dir() + "/plain.db";
  const std::string newer = Dir() + "/newer.db";
  // Both files are valid SQLite, so they get past the check that notes.txt fails and are judged by
  // their version alone: 0 is what a file has when nobody set a version, and 99 is above the
  // current 4. Creating a table makes SQLite write a real file, which opening alone does not.
  for (const auto& [path, version] : {std::pair<std::string, int>{plain, 0}, {newer, 99}}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql = "CREATE TABLE t (x); PRAGMA user_version = " + std::to_string(version) + ";";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string html = Dir() + "/x.html";
  // The first five cases are about the file, the others about the arguments. 0 and 10001 lie just
  // outside the permitted range of 1 to 10000, and ten is no number at all. The argument cases
  // that name a file use the good database, so that nothing but the arguments can be the cause.
  struct Case {
    std::vector<std::string> args;
    std::string error;  // stderr's first line
  } cases[] = {
      {{Dir() + "/missing.db", "--html", html},
       Dir() + "/missing.db: cannot open the results database: No such file or directory"},
      {{Dir(), "--html", html}, Dir() + ": cannot open the results database: not a file"},
      {{text, "--html", html}, text + ": not a results database: file is not a database"},
      {{plain, "--html", html}, plain + ": not a results database (it has no schema version)"},
      {{newer, "--html", html}, newer + ": its schema version 99 is newer than this edc-host's (4)"},
      {{}, "edc-host: report needs a results database (the file --results-db wrote)"},
      {{Db()}, "edc-host: report needs --html FILE"},
      {{Db(), "--html"}, "edc-host: --html needs a value"},
      {{Db(), "--html", html, "--last", "0"},
       "edc-host: --last takes a number of runs from 1 to 10000, not \"0\""},
      {{Db(), "--html", html, "--last", "ten"},
       "edc-host: --last takes a number of runs from 1 to 10000, not \"ten\""},
      {{Db(), "--html", html, "--last", "10001"},
       "edc-host: --last takes a number of runs from 1 to 10000, not \"10001\""},
      {{Db(), "--html", html, "--csv", "x"}, "edc-host: unknown option \"--csv\" for report"},
      {{Db(), Db(), "--html", html}, "edc-host: unknown option \"" + Db() + "\" for report"},
  };
  for (const Case& c : cases) {
    const HostResult r = Report(c.args);
    EXPECT_EQ(r.exitStatus, 2) << nlohmann::json(c.args).dump() << r.err;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.error) << nlohmann::json(c.args).dump();
    // The cases share one page path, so a page written by any of them would also make the later
    // ones fail; the first to fail is the one to look at.
    EXPECT_FALSE(fs::exists(html)) << nlohmann::json(c.args).dump();
  }
}

}  // namespace
}  // namespace edc_host_test
