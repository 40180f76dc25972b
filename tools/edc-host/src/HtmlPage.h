#pragma once
// The page code both HTML pages share (the run's --html page and the history page of `edc-host report`):
// the head with its content security policy (no outside request) and style, escaped cells, and line charts
// drawn by the inlined Chart.js from JSON data in the page, some shown at once, the rest behind a chooser.
// Every text from a run or a database is escaped here.
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace edc_host {
namespace html {

using Sink = std::function<void(const std::string&)>;

// Chart.js (EDC_CHARTJS, else the file found at build time), ready to inline; throws InputError when it is
// missing.
std::string LoadChartJs();

// From the doctype to the opened body.
std::string Head(const std::string& title);
// The charts' scripts, the filter's and the closing tags.
std::string Tail(const std::string& chartJs);

std::string Cell(const std::string& text, const std::string& cls = std::string());
std::string HeaderRow(const std::vector<std::string>& names);
// A row of a two-column table: the name as its header.
std::string Info(const std::string& what, const std::string& value);
// "<span class="CLS">TEXT</span>"
std::string Badge(const std::string& text, const std::string& cls);
// The filter of the steps: all of them, or those not as expected (rows and folds of class "expected" hide).
std::string StepFilter();

// JSON fit for a script element: no '<', '>' or '&'.
std::string ScriptJson(const nlohmann::json& j);

// A result property's display name as an axis or a legend shows it: the name without its unit, and the
// unit ("Total Tx Count (pkts)": "Total Tx Count", "pkts"; "Column1(Numerical Value Only)": "Column1").
struct Quantity {
  std::string name;
  std::string unit;
  std::string Label() const { return unit.empty() ? name : name + " (" + unit + ")"; }
};
Quantity QuantityOf(const std::string& displayName);

// A chart as the page draws it. x: "linear" (numbers) or "category" (the labels, in order).
struct ChartAxes {
  std::string title;
  std::string x;                    // the x axis' label
  std::string y;                    // the y axis' label
  std::vector<std::string> labels;  // category axis only
  std::optional<double> yMin;       // else as the values go
  std::optional<double> yMax;
};

// Writes the charts' figures and their data, a point at a time, so that a long run's points never stand in
// memory as one text. First the charts shown at once, then the choices of the chooser (one canvas that
// draws the chosen one); every Begin is matched by an End.
class ChartWriter {
 public:
  explicit ChartWriter(const Sink& out) : m_out(out) {}
  // The figures: one canvas per chart shown, and the chooser when there are choices. Before the data.
  static std::string Figures(const std::vector<std::string>& titles, const std::vector<std::string>& choices,
                             const std::string& chooserLabel);

  void BeginData();
  void BeginChart(const ChartAxes& axes);
  void BeginChoices();  // the charts from here on are the choices
  void BeginSeries(const std::string& name);
  void Point(double x, double y);
  void Point(const std::string& x, double y);
  void EndSeries();
  void EndChart();
  void EndData();

 private:
  void Put(const std::string& text);
  const Sink& m_out;
  std::string m_text;
  bool m_firstChart = true;
  bool m_firstSeries = true;
  bool m_firstPoint = true;
  bool m_choices = false;
};

}  // namespace html
}  // namespace edc_host
