/*
 * Builds the page as strings: Head opens it, the small helpers give escaped table parts and
 * controls, ChartWriter streams the chart data, and Tail ends it with the scripts. The parts meet
 * in the browser through element ids: kDraw looks up the canvases, the chooser, the filter and the
 * JSON block that the C++ functions write, so an id changed here must change in kDraw too. The
 * scripts run where they stand, so figures and data must come before Tail.
 */
#include "HtmlPage.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "InputError.h"
#include "OutputText.h"

#ifndef EDC_CHARTJS_FILE
#define EDC_CHARTJS_FILE "/usr/share/javascript/chart.js/chart.min.js"
#endif

namespace edc_host {
namespace html {

namespace {

// No fixed widths: long cells wrap anywhere, so no column is cut at any window width.
const char kStyle[] = R"css(
body { font-family: sans-serif; margin: 1.5em; color: #222; overflow-wrap: anywhere; }
table { border-collapse: collapse; margin: 0.5em 0 1.5em; max-width: 100%; }
p.empty { margin-top: -1em; color: #666; }
th, td { border: 1px solid #ccc; padding: 0.25em 0.45em; text-align: left; vertical-align: top; }
td { overflow-wrap: anywhere; }
th { background: #f3f3f3; overflow-wrap: normal; }
tr.unexpected td { background: #fde2e2; }
tr.skipped td { background: #f0f0f0; color: #666; }
tr.interrupted td { background: #fff0c2; }
p.interrupted { background: #fff0c2; padding: 0.4em 0.6em; display: inline-block; }
td.passed { color: #1a7f37; } td.failed { color: #b42318; }
.badge { display: inline-block; padding: 0.2em 0.7em; margin: 0 0.4em 0.4em 0; border-radius: 0.8em;
         font-weight: bold; }
.good { background: #d3f5dc; color: #115c26; } .bad { background: #fbd3d0; color: #8a1a12; }
.neutral { background: #ececec; color: #444; }
details.step { border: 1px solid #ddd; margin: 0.3em 0; padding: 0.2em 0.6em; }
details.step.unexpected { border-color: #e8a09a; }
details.step summary { cursor: pointer; }
details.step pre { white-space: pre-wrap; overflow-wrap: anywhere; background: #f8f8f8; padding: 0.4em;
                   margin: 0.3em 0; }
body.only-unexpected .expected { display: none; }
td.grid { text-align: center; padding: 0.25em 0.3em; }
figure { display: inline-block; margin: 0 1.5em 1.5em 0; max-width: 100%; }
figcaption { font-weight: bold; margin-bottom: 0.3em; }
div.chart { position: relative; width: 720px; max-width: 100%; height: 320px; }
)css";

// Draws the charts of the page's data, the chooser's choice, and works the steps' filter and links.
const char kDraw[] = R"js(
(function () {
  var colors = ['#1f77b4', '#d62728', '#2ca02c', '#ff7f0e', '#9467bd', '#8c564b', '#e377c2', '#17becf'];
  var element = document.getElementById('edc-charts');
  var data = element ? JSON.parse(element.textContent) : { charts: [], choices: [] };
  function config(c) {
    var x = { type: c.xType, title: { display: true, text: c.x } };
    if (c.labels) x.labels = c.labels;
    var y = { title: { display: true, text: c.y } };
    if (c.yMin !== undefined) y.min = c.yMin;
    if (c.yMax !== undefined) y.max = c.yMax;
    return {
      type: 'line',
      data: { datasets: c.series.map(function (s, k) {
        var color = colors[k % colors.length];
        return { label: s.name, borderColor: color, backgroundColor: color, spanGaps: true,
                 data: s.points.map(function (p) { return { x: p[0], y: p[1] }; }) };
      }) },
      options: { animation: false, responsive: true, maintainAspectRatio: false, parsing: true,
                 scales: { x: x, y: y } }
    };
  }
  data.charts.forEach(function (c, i) { new Chart(document.getElementById('chart-' + i), config(c)); });
  var chooser = document.getElementById('edc-chooser');
  if (chooser && data.choices.length) {
    var shown = null;
    var draw = function () {
      if (shown) shown.destroy();
      shown = new Chart(document.getElementById('chart-choice'), config(data.choices[chooser.value]));
    };
    chooser.addEventListener('change', draw);
    draw();
  }
  var filter = document.getElementById('edc-filter');
  if (filter) filter.addEventListener('change', function () {
    document.body.classList.toggle('only-unexpected', filter.value === 'unexpected');
  });
  var open = function () {
    var target = location.hash ? document.getElementById(location.hash.slice(1)) : null;
    if (target && target.tagName === 'DETAILS') target.open = true;
  };
  window.addEventListener('hashchange', open);
  open();
})();
)js";

}  // namespace

// An EDC_CHARTJS that is set but empty counts as unset. The zeros given to InputError leave line
// and column out, so the message reads "path: Chart.js is missing ...".
std::string LoadChartJs() {
  const char* env = std::getenv("EDC_CHARTJS");
  const std::string path = env && *env ? env : EDC_CHARTJS_FILE;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  // The stream `in` tells of a failed open; a file that opens but yields nothing shows only as
  // empty text, hence both tests.
  if (!in || text.str().empty())
    throw InputError(path, 0, 0, "Chart.js is missing (install libjs-chart.js or set EDC_CHARTJS)");
  // The slash gets a backslash before it, which a JavaScript string literal reads as the same
  // text, so the library's behaviour is kept.
  std::string js = text.str();
  // Inlined, the library must not end its own script element.
  for (std::size_t at = js.find("</script"); at != std::string::npos; at = js.find("</script", at + 2))
    js.replace(at, 2, "<\\/");
  return js;
}

// The policy lets through inline script and style and nothing else: an image, font or script file
// linked from the page would not load. That is why the library and kDraw are written into the page
// whole.
std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "script-src 'unsafe-inline'; style-src 'unsafe-inline'\">\n<title>" +
         EscapeMarkup(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
}

// `chartJs` goes in unescaped, so it has to be text prepared by LoadChartJs. The library comes
// first because kDraw uses its Chart as soon as it runs.
std::string Tail(const std::string& chartJs) {
  return "<script>" + chartJs + "</script>\n<script>" + kDraw + "</script>\n</body>\n</html>\n";
}

// Only `text` is escaped; `cls` is put into the attribute as it is, so pass a fixed class name
// that kStyle knows, not text from a run.
std::string Cell(const std::string& text, const std::string& cls) {
  return (cls.empty() ? "<td>" : "<td class=\"" + cls + "\">") + EscapeMarkup(text) + "</td>";
}

std::string HeaderRow(const std::vector<std::string>& names) {
  std::string row = "<tr>";
  for (const std::string& n : names) row += "<th>" + EscapeMarkup(n) + "</th>";
  return row + "</tr>\n";
}

std::string Info(const std::string& what, const std::string& value) {
  return "<tr><th>" + EscapeMarkup(what) + "</th>" + Cell(value) + "</tr>\n";
}

// As in Cell, `cls` is not escaped; kStyle has good, bad and neutral.
std::string Badge(const std::string& text, const std::string& cls) {
  return "<span class=\"badge " + cls + "\">" + EscapeMarkup(text) + "</span>";
}

// kDraw compares the chosen value with "unexpected" and then sets the class only-unexpected on the
// body, under which kStyle hides the elements of class "expected".
std::string StepFilter() {
  return "<p><label for=\"edc-filter\">Show </label><select id=\"edc-filter\">"
         "<option value=\"all\">all steps</option>"
         "<option value=\"unexpected\">the steps not as expected</option></select></p>\n";
}

std::string ScriptJson(const nlohmann::json& j) {
  std::string out;
  // Bytes that are not valid UTF-8 become the replacement character; the default handler would
  // throw and cost the whole page.
  for (char c : j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)) {
    // In JSON these three characters can occur only inside strings, so replacing them after the
    // dump is enough, and JSON.parse turns the escapes back into the same characters.
    if (c == '<')
      out += "\\u003c";
    else if (c == '>')
      out += "\\u003e";
    else if (c == '&')
      out += "\\u0026";
    else
      out += c;
  }
  return out;
}

// Takes the last bracket, and only if it ends the name. "Delay (msec)" has 12 characters with the
// bracket at 6, so 12 - 6 - 2 = 4 characters are inside: the result is "Delay" and "ms".
Quantity QuantityOf(const std::string& displayName) {
  Quantity q{displayName, std::string()};
  const auto open = displayName.rfind('(');
  if (open != std::string::npos && displayName.back() == ')') {
    const std::string inside = displayName.substr(open + 1, displayName.size() - open - 2);
    q.name = displayName.substr(0, open);
    while (!q.name.empty() && q.name.back() == ' ') q.name.pop_back();
    // "(Numerical Value Only)" says what the column takes, not a unit.
    if (inside.find(' ') == std::string::npos) q.unit = inside == "msec" ? "ms" : inside;
    // A name that is nothing but a bracket, such as "(pkts)", would end up empty, so the full text
    // is kept.
    if (q.name.empty()) q.name = displayName;
  }
  // Reached without a unit only, so a unit in brackets wins: "Tx Percent" gets "%".
  if (q.unit.empty() && q.name.find("Percent") != std::string::npos) q.unit = "%";
  return q;
}

// kDraw pairs by position: title number i must belong to the i-th chart written before
// BeginChoices, and choice number i to the i-th written after it.
std::string ChartWriter::Figures(const std::vector<std::string>& titles,
                                 const std::vector<std::string>& choices, const std::string& chooserLabel) {
  std::string out;
  for (std::size_t i = 0; i < titles.size(); ++i)
    out += "<figure><figcaption>" + EscapeMarkup(titles[i]) +
           "</figcaption><div class=\"chart\"><canvas id=\"chart-" + std::to_string(i) +
           "\"></canvas></div></figure>\n";
  // Without choices there is no chooser element, which kDraw tests for before it draws one.
  if (choices.empty()) return out;
  out += "<figure><figcaption><label for=\"edc-chooser\">" + EscapeMarkup(chooserLabel) +
         "</label> <select id=\"edc-chooser\">";
  // The option's value is the index kDraw uses in the data's choices.
  for (std::size_t i = 0; i < choices.size(); ++i)
    out += "<option value=\"" + std::to_string(i) + "\">" + EscapeMarkup(choices[i]) + "</option>";
  return out +
         "</select></figcaption><div class=\"chart\"><canvas id=\"chart-choice\"></canvas></div></figure>\n";
}

// Gathers small pieces so that the sink gets few, large writes. A chunk can end in the middle of
// the JSON, so the sink must append them in order.
void ChartWriter::Put(const std::string& text) {
  m_text += text;
  if (m_text.size() >= 64 * 1024) {
    m_out(m_text);
    m_text.clear();
  }
}

// The calls write the brackets as they come and check nothing: charts hold series, series hold
// points, and a wrong order gives JSON that the page cannot parse.
void ChartWriter::BeginData() { Put("<script type=\"application/json\" id=\"edc-charts\">{\"charts\":["); }

// Closes the list of charts and starts a new one, so the next chart takes no comma before it.
void ChartWriter::BeginChoices() {
  Put("],\"choices\":[");
  m_choices = true;
  m_firstChart = true;
}

void ChartWriter::BeginChart(const ChartAxes& axes) {
  nlohmann::json head = {{"title", axes.title},
                         {"x", axes.x},
                         {"xType", axes.labels.empty() ? "linear" : "category"},
                         {"y", axes.y}};
  // Labels and limits that are not given stay out of the JSON; kDraw tests for their absence and
  // leaves the axis to Chart.js.
  if (!axes.labels.empty()) head["labels"] = axes.labels;
  if (axes.yMin) head["yMin"] = *axes.yMin;
  if (axes.yMax) head["yMax"] = *axes.yMax;
  std::string text = ScriptJson(head);
  text.pop_back();  // the closing brace: the series follow
  Put((m_firstChart ? "" : ",") + text + ",\"series\":[");
  m_firstChart = false;
  m_firstSeries = true;
}

void ChartWriter::BeginSeries(const std::string& name) {
  Put(std::string(m_firstSeries ? "" : ",") + "{\"name\":" + ScriptJson(name) + ",\"points\":[");
  m_firstSeries = false;
  m_firstPoint = true;
}

// A NaN or infinite value is dumped as null, so the data still parses.
void ChartWriter::Point(double x, double y) {
  Put((m_firstPoint ? "" : ",") + ScriptJson(nlohmann::json::array({x, y})));
  m_firstPoint = false;
}

// For a chart with labels: `x` is a label's text, by which the category axis places the point.
void ChartWriter::Point(const std::string& x, double y) {
  Put((m_firstPoint ? "" : ",") + ScriptJson(nlohmann::json::array({x, y})));
  m_firstPoint = false;
}

// Closes the points and the series object; the same text in EndChart closes the series list and
// the chart object.
void ChartWriter::EndSeries() { Put("]}"); }
void ChartWriter::EndChart() { Put("]}"); }

// kDraw reads the length of the choices, so an empty list is written when BeginChoices was not
// called. The rest of the buffer goes out here and nowhere else: without this call the end of the
// data is lost.
void ChartWriter::EndData() {
  if (!m_choices) Put("],\"choices\":[");
  Put("]}</script>\n");
  m_out(m_text);
  m_text.clear();
}

}  // namespace html
}  // namespace edc_host
