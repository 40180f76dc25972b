// Reading runs back out of a results database on a PostgreSQL server: the queries' ? become $1, $2, ...
// and each runs in a read-only transaction of its own.
#include "InputError.h"
#include "ResultsPostgres.h"
#include "ResultsSchema.h"

namespace edc_host {

namespace {

// ? outside quoted texts and names becomes $1, $2, ...; `count` is set to how many there were.
std::string NumberedParameters(const std::string& sql, std::size_t& count) {
  std::string out;
  count = 0;
  char quote = 0;
  for (const char c : sql) {
    if (quote) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
      out += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      out += c;
    } else if (c == '?') {
      out += "$" + std::to_string(++count);
    } else {
      out += c;
    }
  }
  return out;
}

class PostgresReader : public ResultsReader {
 public:
  explicit PostgresReader(const std::string& target) : m_db(target) {}

  std::vector<ResultsRow> Query(const std::string& sql, const std::vector<std::string>& params) override {
    std::size_t count = 0;
    const std::string numbered = NumberedParameters(sql, count);
    if (count != params.size())
      throw std::runtime_error("the query takes " + std::to_string(count) + " parameters, given " +
                               std::to_string(params.size()));
    const PgParams values(params.begin(), params.end());
    std::vector<ResultsRow> rows;
    try {
      m_db.Run("BEGIN TRANSACTION READ ONLY");
      const PgResult r = m_db.Exec(numbered, values);
      m_db.Run("COMMIT");
      for (int i = 0; i < r.Rows(); ++i) {
        ResultsRow row;
        for (int c = 0; c < r.Columns(); ++c)
          row.push_back(r.Null(i, c) ? std::nullopt : std::optional<std::string>(r.Text(i, c)));
        rows.push_back(std::move(row));
      }
    } catch (const PgError&) {
      try {
        m_db.Run("ROLLBACK");
      } catch (const PgError&) {
        // The connection went with the query; its reason is the one to give.
      }
      throw;
    }
    return rows;
  }

 private:
  PgConnection m_db;
};

}  // namespace

std::unique_ptr<ResultsReader> OpenPostgresReader(const std::string& target) {
  const std::string shown = ShownTarget(target);
  std::unique_ptr<PostgresReader> reader;
  try {
    reader = std::make_unique<PostgresReader>(target);
  } catch (const PgError& e) {
    throw InputError(shown, 0, 0, std::string("cannot open the results database: ") + e.what());
  }
  std::vector<ResultsRow> version;
  try {
    version = reader->Query("SELECT version FROM schema_version", {});
  } catch (const PgError&) {
    throw InputError(shown, 0, 0, "not a results database (it has no schema_version table)");
  }
  const int have = version.empty() || !version[0][0] ? 0 : std::stoi(*version[0][0]);
  if (have == 0) throw InputError(shown, 0, 0, "not a results database (it has no schema version)");
  if (have > ResultsSchemaVersion())
    throw InputError(shown, 0, 0,
                     "its schema version " + std::to_string(have) + " is newer than this edc-host's (" +
                         std::to_string(ResultsSchemaVersion()) + ")");
  return reader;
}

}  // namespace edc_host
