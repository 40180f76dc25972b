#pragma once
// edc-host report DB --html FILE: the runs of a results database over time on one offline page: pass rate
// and duration per run, each step's outcome across the runs as a grid, and a chosen result series across
// the runs. Reads the database through ResultsReader only, so any store that implements it will do.
#include <functional>
#include <string>

namespace edc_host {

class Console;
class ResultsReader;
struct HostOptions;

struct HistoryRequest {
  std::string database;  // as given, for the page
  std::string html;
  int last = 20;         // the newest runs drawn
  std::string sequence;  // only the runs of this sequence (its path, or its file name); empty: all
  // The display name of a result class's property (the database keeps the names only); none: the name.
  std::function<std::string(const std::string& resultClass, const std::string& property)> displayName;
};

// Throws std::runtime_error for a failed query ("cannot write PATH: REASON" for the page).
void WriteHistoryPage(ResultsReader& reader, const HistoryRequest& request, const std::string& chartJs);

// The report subcommand: 0 once written, 2 for a database that cannot be read as one, 1 when the page
// cannot be written.
int RunReport(const HostOptions& options, Console& console);

}  // namespace edc_host
