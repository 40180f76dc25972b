// Reading a SQLite results database: opened read-only, so a report never changes the file nor migrates it;
// a run may append meanwhile (WAL), so a read waits for a writer's commit as a run's write does.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "InputError.h"
#include "ResultsPostgres.h"
#include "ResultsReader.h"
#include "ResultsSchema.h"

namespace edc_host {

namespace {

// Owns one read-only connection for its whole life. Copying is deleted because two owners would
// close the same handle twice.
class SqliteReader : public ResultsReader {
 public:
  explicit SqliteReader(const std::string& path) {
    // A failed sqlite3_open_v2 can still hand back a handle. The reason is read from it first, and
    // it is closed here because the destructor does not run when a constructor throws.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      const std::string reason = SqliteReason(m_db);
      sqlite3_close(m_db);
      m_db = nullptr;
      throw std::runtime_error(reason);
    }
    sqlite3_busy_timeout(m_db, ResultsDbWaitMs());
  }
  ~SqliteReader() override { sqlite3_close_v2(m_db); }
  SqliteReader(const SqliteReader&) = delete;
  SqliteReader& operator=(const SqliteReader&) = delete;

  std::vector<ResultsRow> Query(const std::string& sql, const std::vector<std::string>& params) override {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(SqliteReason(m_db));
    // Ends a failed bind or step. The reason is copied before sqlite3_finalize, since later calls
    // on the connection can replace its error text.
    const auto fail = [&]() {
      const std::string reason = SqliteReason(m_db);
      sqlite3_finalize(stmt);
      throw std::runtime_error(reason);
    };
    if (static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt)) != params.size()) {
      sqlite3_finalize(stmt);
      throw std::runtime_error("the query takes " + std::to_string(sqlite3_bind_parameter_count(stmt)) +
                               " parameters, given " + std::to_string(params.size()));
    }
    // SQLite numbers parameters from 1, so params[0] is bound as 1. SQLITE_STATIC makes no copy,
    // which holds because params outlives the statement.
    for (std::size_t i = 0; i < params.size(); ++i)
      if (sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].data(),
                            static_cast<int>(params[i].size()), SQLITE_STATIC) != SQLITE_OK)
        fail();
    std::vector<ResultsRow> rows;
    for (int rc; (rc = sqlite3_step(stmt)) != SQLITE_DONE;) {
      if (rc != SQLITE_ROW) fail();
      ResultsRow row;
      for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
        // The text is fetched before its byte count, because the conversion to text decides the
        // count. Passing the length keeps embedded zero bytes, and a null pointer, as SQL NULL
        // gives, becomes nullopt.
        const unsigned char* text = sqlite3_column_text(stmt, c);
        row.push_back(text ? std::optional<std::string>(std::string(reinterpret_cast<const char*>(text),
                                                                    sqlite3_column_bytes(stmt, c)))
                           : std::nullopt);
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
  }

 private:
  sqlite3* m_db = nullptr;
};

}  // namespace

std::unique_ptr<ResultsReader> OpenResultsReader(const std::string& target) {
  if (IsPostgresTarget(target)) return OpenPostgresReader(target);
  const auto refuse = [&](const std::string& why) { return InputError(target, 0, 0, why); };
  // SQLite's own words for a missing file say nothing of why.
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0)
    throw refuse(std::string("cannot open the results database: ") + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw refuse("cannot open the results database: not a file");
  std::unique_ptr<SqliteReader> reader;
  int version = 0;
  // SQLite reads little or nothing of the file on opening, so one that is no database usually
  // fails at this first query, and both failures get the same message.
  try {
    reader = std::make_unique<SqliteReader>(target);
    const std::vector<ResultsRow> rows = reader->Query("PRAGMA user_version", {});
    // user_version is 0 until something sets it, so 0 is refused below, as are no row and NULL. If
    // ResultsSchemaVersion() were 3, versions 1 to 3 would pass and 4 would be refused.
    version = rows.empty() || !rows[0][0] ? 0 : std::stoi(*rows[0][0]);
  } catch (const std::exception& e) {
    throw refuse(std::string("not a results database: ") + e.what());
  }
  if (version == 0) throw refuse("not a results database (it has no schema version)");
  if (version > ResultsSchemaVersion())
    throw refuse("its schema version " + std::to_string(version) + " is newer than this edc-host's (" +
                 std::to_string(ResultsSchemaVersion()) + ")");
  return reader;
}

}  // namespace edc_host
