// --results-db on a PostgreSQL server: many runs on many machines write to one database. Each step is one
// transaction. A server that goes away (a restart) is reconnected to and the open transaction tried again
// within the wait (EDC_RESULTS_DB_WAIT_MS); since the outcome of a commit that lost its connection is
// unknown, a retry first looks whether the step is there already, so no step is lost or written twice.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <thread>
#include <tuple>

#include "InputError.h"
#include "ResultValues.h"
#include "ResultsPostgres.h"
#include "ResultsSchema.h"

namespace edc_host {

namespace {

// Held while the schema is made or migrated, so that writers starting at once do it one after another.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7311474802453921001)";

// Rows inserted by one statement, as in the SQLite store.
constexpr std::size_t kRowsPerInsert = 32;
constexpr int kRowColumns = 8;

// Creates or migrates the schema in one transaction; throws std::runtime_error for a newer one.
void Migrate(PgConnection& db) {
  db.Run("BEGIN");
  db.Run(kSchemaLock);
  db.Run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  const PgResult version = db.Exec("SELECT version FROM schema_version", {});
  const int have = version.Rows() ? static_cast<int>(version.Int(0, 0)) : 0;
  const int want = ResultsSchemaVersion();
  if (have > want) {
    db.Run("ROLLBACK");
    throw std::runtime_error("its schema version " + std::to_string(have) +
                             " is newer than this edc-host's (" + std::to_string(want) + ")");
  }
  for (int v = have; v < want; ++v) db.Run(ResultsSchemaStep(v, SqlDialect::Postgres));
  if (!version.Rows())
    db.Exec("INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(want)});
  else if (have != want)
    db.Exec("UPDATE schema_version SET version = $1", {std::to_string(want)});
  db.Run("COMMIT");
}

std::string NumberText(std::optional<double> v) {
  if (!v) return std::string();
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", *v);
  return text;
}

struct StepRow {
  StepOutcome outcome;
  int64_t startedMs;
  int64_t endedMs;
  int64_t rowsMs;
  std::vector<ResultRecord> rows;
};

class PostgresResults : public RunListener {
 public:
  PostgresResults(const std::string& target, int waitMs) : m_target(target), m_waitMs(waitMs) {
    m_db = std::make_unique<PgConnection>(m_target);
    Migrate(*m_db);
    Prepare();
  }

  void RunStarted(const RunStart& s) override {
    Transact(
        "the run",
        [&] {
          return m_run && m_db->Exec("SELECT 1 FROM runs WHERE id = $1", {std::to_string(m_run)}).Rows() > 0;
        },
        [&] {
          // The id is taken apart from the insert (a sequence is not rolled back), so that a retry can look
          // for its row.
          if (!m_run)
            m_run = m_db->Exec("SELECT nextval(pg_get_serial_sequence('runs', 'id'))", {}).Int(0, 0);
          m_db->Exec(
              "INSERT INTO runs (id, started_ms, project, sequence, data_dir, vantor) VALUES ($1, $2, $3, "
              "$4, "
              "$5, $6)",
              {std::to_string(m_run), std::to_string(s.timeMs), s.project, s.sequence, s.dataDir, s.vantor});
        });
  }

  void ResultRows(int, int64_t timeMs, const std::vector<ResultRecord>& rows) override {
    m_pendingMs = timeMs;
    m_pending = rows;
  }

  void StepEnded(const StepEnd& e) override {
    const StepRow step{e.outcome, e.startedMs, e.endedMs, m_pendingMs, std::move(m_pending)};
    m_pending.clear();
    Transact(
        "step " + std::to_string(step.outcome.index),
        [&] {
          return m_db->Exec("SELECT 1 FROM steps WHERE run_id = $1 AND step_index = $2",
                            {std::to_string(m_run), std::to_string(step.outcome.index)})
                     .Rows() > 0;
        },
        [&] { WriteStep(step); });
  }

  void RunEnded(const RunEnd& e) override {
    Transact(
        "the run's end",
        [&] {
          return !m_db->Exec("SELECT ended_ms FROM runs WHERE id = $1", {std::to_string(m_run)}).Null(0, 0);
        },
        [&] {
          for (const CollectedSeries& s : e.series) {
            const std::string object = ObjectId(s.resultClass, s.object, s.result, 0);
            for (const SeriesPoint& p : s.points)
              AddRow({object, std::nullopt, s.view, s.name, s.property, std::to_string(p.timeMs), p.text,
                      Number(p.text)});
          }
          FlushRows();
          m_db->Exec("UPDATE runs SET ended_ms = $1, exit_status = $2, outcome = $3 WHERE id = $4",
                     {std::to_string(e.timeMs), std::to_string(e.exitStatus), std::string(RunOutcomeText(e)),
                      std::to_string(m_run)});
        });
  }

 private:
  // A NaN ("nan" reads as one) is no number, as SQLite stores it: NULL.
  static std::optional<std::string> Number(const std::string& text) {
    const auto n = AsNumber(text);
    return n && !std::isnan(*n) ? std::optional<std::string>(NumberText(n)) : std::nullopt;
  }

  void Connect() {
    m_db = std::make_unique<PgConnection>(m_target);
    Prepare();
  }

  // Prepared once per connection: a step's rows are one statement run again and again.
  void Prepare() {
    m_db->Prepare("step",
                  "INSERT INTO steps (run_id, step_index, command, name, outcome, expected, as_expected, "
                  "pass_fail_state, status, error_text, started_ms, ended_ms, duration_ms, handle, teardown) "
                  "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15) RETURNING id");
    // A retry after a commit whose outcome was unknown finds the objects it added already there.
    m_db->Prepare(
        "object",
        "INSERT INTO result_objects (run_id, class, owner, name, handle) VALUES ($1, $2, $3, $4, $5) "
        "ON CONFLICT (run_id, class, owner, name) DO UPDATE SET run_id = EXCLUDED.run_id RETURNING id");
    m_rowStatements.clear();
  }

  // The insert of `n` rows, prepared on the connection when first used: the rows of a step take one
  // statement per kRowsPerInsert rows and one for the rest, each a round trip to the server.
  std::string RowStatement(std::size_t n) {
    const std::string name = "rows" + std::to_string(n);
    if (m_rowStatements.insert(n).second) {
      std::string sql =
          "INSERT INTO result_rows (object_id, step_id, view, series, property, time_ms, value, number) "
          "VALUES ";
      for (std::size_t row = 0; row < n; ++row) {
        sql += row ? ", (" : "(";
        for (int c = 1; c <= kRowColumns; ++c)
          sql += "$" + std::to_string(row * kRowColumns + c) + (c < kRowColumns ? ", " : ")");
      }
      m_db->Prepare(name, sql);
    }
    return name;
  }

  // Runs `write` in a transaction until it commits. A transient failure (the server went or restarts) is
  // tried again on a new connection within the wait; `done` tells on a retry whether the commit before
  // it went through after all.
  template <typename Done, typename Write>
  void Transact(const std::string& what, Done&& done, Write&& write) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_waitMs);
    auto pause = std::chrono::milliseconds(50);
    for (bool retry = false;; retry = true) {
      m_added.clear();
      m_batch.clear();
      try {
        if (!m_db) Connect();
        if (retry && done()) return;
        m_db->Run("BEGIN");
        write();
        m_db->Run("COMMIT");
        return;
      } catch (const PgError& e) {
        for (const auto& key : m_added) m_objects.erase(key);
        if (!e.Transient()) {
          m_db.reset();  // the transaction is rolled back with the connection
          throw std::runtime_error("cannot write " + what + ": " + e.what());
        }
        m_db.reset();
        if (Clock::now() + pause > deadline)
          throw std::runtime_error("cannot write " + what + ": the server did not come back within " +
                                   SecondsText(m_waitMs) + " (" + e.what() + ")");
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
      }
    }
  }

  void WriteStep(const StepRow& s) {
    const StepOutcome& o = s.outcome;
    const std::string run = std::to_string(m_run);
    const std::string index = std::to_string(o.index);
    const std::string expected = o.expectPassed ? "passed" : "failed";
    const std::string asExpected = o.AsExpected() ? "1" : "0";
    const std::string passFail = std::to_string(o.passFailState);
    const std::string started = std::to_string(s.startedMs);
    const std::string ended = std::to_string(s.endedMs);
    const std::string duration = std::to_string(o.durationMs);
    const std::string handle = std::to_string(o.handle);
    const std::string teardown = o.teardown ? "1" : "0";
    const std::string stepId =
        m_db->ExecPrepared("step", {run.c_str(), index.c_str(), o.command.c_str(), o.name.c_str(),
                                    OutcomeText(o), expected.c_str(), asExpected.c_str(),
                                    o.passFailState < 0 ? nullptr : passFail.c_str(), o.status.c_str(),
                                    o.errorText.c_str(), started.c_str(), ended.c_str(), duration.c_str(),
                                    handle.c_str(), teardown.c_str()})
            .Text(0, 0);
    const std::string rowsMs = std::to_string(s.rowsMs);
    for (const ResultRecord& r : s.rows) {
      const std::string object = ObjectId(r.resultClass, r.owner, r.name, r.handle);
      for (const ResultValue& v : r.values)
        AddRow({object, stepId, std::nullopt, std::nullopt, v.property, rowsMs, v.text, Number(v.text)});
    }
    FlushRows();
  }

  std::string ObjectId(const std::string& cls, const std::string& owner, const std::string& name,
                       uint32_t handle) {
    const auto key = std::make_tuple(cls, owner, name);
    if (auto it = m_objects.find(key); it != m_objects.end()) return it->second;
    const std::string run = std::to_string(m_run);
    const std::string handleText = std::to_string(handle);
    const std::string id = m_db->ExecPrepared("object", {run.c_str(), cls.c_str(), owner.c_str(),
                                                         name.c_str(), handle ? handleText.c_str() : nullptr})
                               .Text(0, 0);
    m_objects.emplace(key, id);
    m_added.push_back(key);
    return id;
  }

  // One row's values in the columns' order.
  using Row = std::array<std::optional<std::string>, kRowColumns>;

  void AddRow(Row row) {
    m_batch.push_back(std::move(row));
    if (m_batch.size() == kRowsPerInsert) FlushRows();
  }

  void FlushRows() {
    if (m_batch.empty()) return;
    std::vector<const char*> values;
    for (const Row& row : m_batch)
      for (const auto& v : row) values.push_back(v ? v->c_str() : nullptr);
    m_db->ExecPrepared(RowStatement(m_batch.size()), values);
    m_batch.clear();
  }

  using ObjectKey = std::tuple<std::string, std::string, std::string>;

  std::string m_target;
  int m_waitMs;
  std::unique_ptr<PgConnection> m_db;  // null after a lost connection, until the next try
  int64_t m_run = 0;
  int64_t m_pendingMs = 0;
  std::vector<ResultRecord> m_pending;
  std::map<ObjectKey, std::string> m_objects;
  std::vector<ObjectKey> m_added;         // by the transaction under way
  std::vector<Row> m_batch;               // rows of the transaction under way, not yet inserted
  std::set<std::size_t> m_rowStatements;  // the row counts prepared on this connection
};

}  // namespace

std::unique_ptr<RunListener> MakePostgresResultsDb(const std::string& target) {
  const int waitMs = ResultsDbWaitMs();
  try {
    return std::make_unique<PostgresResults>(target, waitMs);
  } catch (const InputError&) {
    throw;
  } catch (const std::exception& e) {
    throw InputError(ShownTarget(target), 0, 0, std::string("cannot open the results database: ") + e.what());
  }
}

}  // namespace edc_host
