#pragma once
// Reading runs back out of a results database (edc-host report), whichever store holds it. The queries
// are written once, with ? for every bound parameter; each store runs them in its own dialect.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace edc_host {

// One row of a query's answer: each column as text, NULL as nullopt.
using ResultsRow = std::vector<std::optional<std::string>>;

class ResultsReader {
 public:
  virtual ~ResultsReader() = default;
  // Runs a read-only query with its parameters bound in order; throws std::runtime_error with the
  // store's reason when it fails.
  virtual std::vector<ResultsRow> Query(const std::string& sql, const std::vector<std::string>& params) = 0;
};

// Opens the database named as --results-db names it, for reading only; throws InputError when it cannot
// (no such file, not a results database, a schema newer than this program).
std::unique_ptr<ResultsReader> OpenResultsReader(const std::string& target);

}  // namespace edc_host
