// --results-db: one SQLite file that many runs append to. Each step is written in a transaction of its
// own, so a run that is killed keeps every step it finished. The file is in WAL mode, so readers never hold
// a run up; a step that another writer keeps out for the whole busy time is written with the next one.
// Every value is a bound parameter.
#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>

#include "InputError.h"
#include "Outputs.h"
#include "Printable.h"
#include "ResultValues.h"
#include "ResultsSchema.h"

namespace edc_host {

namespace {

const int kSchemaVersion = ResultsSchemaVersion();

// A failed call: SQLite's text, with the system's reason when a system call failed.
class DbError : public std::runtime_error {
 public:
  DbError(sqlite3* db, int code) : std::runtime_error(SqliteReason(db)), m_code(code) {}
  // Another connection holds the file for longer than the busy time.
  bool Busy() const { return (m_code & 0xff) == SQLITE_BUSY || (m_code & 0xff) == SQLITE_LOCKED; }

 private:
  int m_code;
};

class Db {
 public:
  Db(const std::string& path, int waitMs) {
    const int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      const DbError error(m_db, rc);
      sqlite3_close(m_db);
      m_db = nullptr;
      throw error;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, waitMs);
  }
  ~Db() { sqlite3_close_v2(m_db); }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  sqlite3* Handle() const { return m_db; }
  void Exec(const char* sql) {
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw DbError(m_db, rc);
  }
  int64_t LastId() const { return sqlite3_last_insert_rowid(m_db); }

 private:
  sqlite3* m_db = nullptr;
};

// One statement with its parameters bound in order (1, 2, ...).
class Statement {
 public:
  Statement(Db& db, const char* sql) : m_db(db) {
    if (const int rc = sqlite3_prepare_v2(db.Handle(), sql, -1, &m_stmt, nullptr); rc != SQLITE_OK)
      throw DbError(db.Handle(), rc);
  }
  ~Statement() { sqlite3_finalize(m_stmt); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The text must outlive the statement's next run: SQLite does not copy it.
  Statement& Bind(const std::string& v) {
    Check(sqlite3_bind_text(m_stmt, ++m_next, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
    return *this;
  }
  Statement& Bind(std::string&&) = delete;
  Statement& Bind(const char* literal) {
    Check(sqlite3_bind_text(m_stmt, ++m_next, literal, -1, SQLITE_STATIC));
    return *this;
  }
  Statement& Bind(int64_t v) {
    Check(sqlite3_bind_int64(m_stmt, ++m_next, v));
    return *this;
  }
  Statement& Bind(std::optional<double> v) {
    Check(v ? sqlite3_bind_double(m_stmt, ++m_next, *v) : sqlite3_bind_null(m_stmt, ++m_next));
    return *this;
  }
  Statement& BindNull() {
    Check(sqlite3_bind_null(m_stmt, ++m_next));
    return *this;
  }
  // Ready to be bound and run again.
  void Reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_next = 0;
  }
  // Runs it; true while it yields a row.
  bool Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw DbError(m_db.Handle(), rc);
    return false;
  }
  int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw DbError(m_db.Handle(), rc);
  }
  Db& m_db;
  sqlite3_stmt* m_stmt = nullptr;
  int m_next = 0;
};

// Rolls back unless committed.
class Transaction {
 public:
  // IMMEDIATE takes the write lock at once, so waiting for another run happens here, before any
  // work, and not at a later statement.
  explicit Transaction(Db& db) : m_db(db) { m_db.Exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    // Calls SQLite directly rather than through Exec, since an exception from a destructor during
    // unwinding would end the program.
    if (!m_done) sqlite3_exec(m_db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    m_db.Exec("COMMIT");
    // Set only after COMMIT succeeded; a failed one is still rolled back by the destructor.
    m_done = true;
  }

 private:
  Db& m_db;
  bool m_done = false;
};

void Migrate(Db& db) {
  Transaction t(db);
  // The statement is finished before the migrations run: a schema change waits for every open one.
  const int have = [&] {
    Statement version(db, "PRAGMA user_version");
    return version.Step() ? static_cast<int>(version.Int(0)) : 0;
  }();
  if (have > kSchemaVersion)
    throw std::runtime_error("its schema version " + std::to_string(have) +
                             " is newer than this edc-host's (" + std::to_string(kSchemaVersion) + ")");
  for (int v = have; v < kSchemaVersion; ++v) db.Exec(ResultsSchemaStep(v, SqlDialect::Sqlite).c_str());
  // PRAGMA takes no parameters; the value is our own number.
  if (have != kSchemaVersion) db.Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  t.Commit();
}

// "locked by another process (waited 30 s)"
std::string LockedText(int waitMs) {
  return "locked by another process (waited " + SecondsText(waitMs) + ")";
}

// Another writer held the file for the whole busy time.
struct LockedError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Rows inserted by one statement: a step's hundred values are a few statements, not a hundred.
constexpr std::size_t kRowsPerInsert = 32;

// A step as it waits to be written.
struct StepRow {
  StepOutcome outcome;
  int64_t startedMs;
  int64_t endedMs;
  int64_t rowsMs;
  std::vector<ResultRecord> rows;  // the result values at its end
};

class ResultsDb : public RunListener {
 public:
  ResultsDb(const std::string& path, int waitMs) : m_db(path, waitMs), m_waitMs(waitMs) {
    m_db.Exec("PRAGMA journal_mode = WAL");
    // In WAL mode a commit is then one append to the log, synced at checkpoints: a killed run still keeps
    // every step it finished; only a power loss may take the last steps back, never the file's integrity.
    m_db.Exec("PRAGMA synchronous = NORMAL");
    m_db.Exec("PRAGMA foreign_keys = ON");
    Migrate(m_db);
    // Prepared once: a step's rows are one statement run again and again.
    m_insertStep = std::make_unique<Statement>(
        m_db,
        "INSERT INTO steps (run_id, step_index, command, name, outcome, expected, as_expected, "
        "pass_fail_state, status, error_text, started_ms, ended_ms, duration_ms, handle, teardown) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    m_insertObject = std::make_unique<Statement>(
        m_db, "INSERT INTO result_objects (run_id, class, owner, name, handle) VALUES (?, ?, ?, ?, ?)");
    const std::string insertRow =
        "INSERT INTO result_rows (object_id, step_id, view, series, property, time_ms, value, number) "
        "VALUES ";
    const std::string values = "(?, ?, ?, ?, ?, ?, ?, ?)";
    m_insertRow = std::make_unique<Statement>(m_db, (insertRow + values).c_str());
    std::string many = insertRow + values;
    for (std::size_t i = 1; i < kRowsPerInsert; ++i) many += ", " + values;
    m_insertRows = std::make_unique<Statement>(m_db, many.c_str());
  }

  void RunStarted(const RunStart& s) override {
    Locked([&] {
      Transaction t(m_db);
      Statement(m_db,
                "INSERT INTO runs (started_ms, project, sequence, data_dir, vantor) VALUES (?, ?, ?, ?, ?)")
          .Bind(s.timeMs)
          .Bind(s.project)
          .Bind(s.sequence)
          .Bind(s.dataDir)
          .Bind(s.vantor)
          .Step();
      m_run = m_db.LastId();
      t.Commit();
    });
  }

  // Keeps a copy until StepEnded, because the rows need the id of a step that is not inserted yet.
  // A second call before then replaces the first.
  void ResultRows(int, int64_t timeMs, const std::vector<ResultRecord>& rows) override {
    m_pendingMs = timeMs;
    m_pending = rows;
  }

  void StepEnded(const StepEnd& e) override {
    m_queue.push_back({e.outcome, e.startedMs, e.endedMs, m_pendingMs, std::move(m_pending)});
    m_pending.clear();
    WriteQueue(false);
  }

  void RunEnded(const RunEnd& e) override {
    WriteQueue(true);
    Locked([&] {
      Transaction t(m_db);
      for (const CollectedSeries& s : e.series) {
        const int64_t object = ObjectId(s.resultClass, s.object, s.result, 0);
        for (const SeriesPoint& p : s.points) InsertRow(object, nullptr, &s, s.property, p.timeMs, p.text);
      }
      FlushRows();
      Statement(m_db, "UPDATE runs SET ended_ms = ?, exit_status = ?, outcome = ? WHERE id = ?")
          .Bind(e.timeMs)
          .Bind(int64_t{e.exitStatus})
          .Bind(RunOutcomeText(e))
          .Bind(m_run)
          .Step();
      t.Commit();
    });
  }

 private:
  // Runs one transaction; the result objects it added are forgotten when it fails, so that a retry adds
  // them again. Another writer holding the file past the busy time is a LockedError.
  template <typename F>
  void Locked(F&& write) {
    m_added.clear();
    m_batch.clear();
    try {
      write();
    } catch (const DbError& e) {
      for (const auto& key : m_added) m_objects.erase(key);
      if (e.Busy()) throw LockedError(LockedText(m_waitMs));
      throw;
    }
  }

  // Writes the waiting steps in order, each in a transaction of its own. A step kept out by another writer
  // waits for the next step's end; at the run's end that writer fails the output.
  void WriteQueue(bool last) {
    for (; !m_queue.empty(); m_queue.pop_front()) {
      try {
        Locked([&] { WriteStep(m_queue.front()); });
      } catch (const LockedError&) {
        if (last) throw;
        return;
      }
    }
  }

  void WriteStep(const StepRow& s) {
    const StepOutcome& o = s.outcome;
    Transaction t(m_db);
    Statement& step = *m_insertStep;
    step.Reset();
    step.Bind(m_run).Bind(int64_t{o.index}).Bind(o.command).Bind(o.name);
    step.Bind(OutcomeText(o)).Bind(o.expectPassed ? "passed" : "failed");
    step.Bind(int64_t{o.AsExpected() ? 1 : 0});
    if (o.passFailState < 0)
      step.BindNull();
    else
      step.Bind(int64_t{o.passFailState});
    step.Bind(o.status).Bind(o.errorText).Bind(s.startedMs).Bind(s.endedMs).Bind(o.durationMs);
    step.Bind(int64_t{o.handle}).Bind(int64_t{o.teardown ? 1 : 0}).Step();
    const int64_t stepId = m_db.LastId();
    for (const ResultRecord& r : s.rows) {
      const int64_t object = ObjectId(r.resultClass, r.owner, r.name, r.handle);
      for (const ResultValue& v : r.values) InsertRow(object, &stepId, nullptr, v.property, s.rowsMs, v.text);
    }
    FlushRows();
    t.Commit();
  }

  int64_t ObjectId(const std::string& cls, const std::string& owner, const std::string& name,
                   uint32_t handle) {
    const auto key = std::make_tuple(cls, owner, name);
    if (auto it = m_objects.find(key); it != m_objects.end()) return it->second;
    Statement& insert = *m_insertObject;
    insert.Reset();
    insert.Bind(m_run).Bind(cls).Bind(owner).Bind(name);
    if (handle)
      insert.Bind(int64_t{handle});
    else
      insert.BindNull();
    insert.Step();
    const int64_t id = m_db.LastId();
    m_objects.emplace(key, id);
    m_added.push_back(key);
    return id;
  }

  // A row waits in the batch; the texts it names must live until FlushRows.
  void InsertRow(int64_t object, const int64_t* step, const CollectedSeries* series,
                 const std::string& property, int64_t timeMs, const std::string& value) {
    m_batch.push_back(
        {object, step ? std::optional<int64_t>(*step) : std::nullopt, series, &property, timeMs, &value});
    if (m_batch.size() == kRowsPerInsert) FlushRows();
  }

  // Writes the rows of the batch: a full batch with one statement, what is left one by one.
  void FlushRows() {
    Statement& insert = m_batch.size() == kRowsPerInsert ? *m_insertRows : *m_insertRow;
    const std::size_t perRun = m_batch.size() == kRowsPerInsert ? kRowsPerInsert : 1;
    for (std::size_t at = 0; at < m_batch.size(); at += perRun) {
      insert.Reset();
      for (std::size_t i = at; i < at + perRun; ++i) {
        const PendingRow& r = m_batch[i];
        insert.Bind(r.object);
        if (r.step)
          insert.Bind(*r.step);
        else
          insert.BindNull();
        if (r.series)
          insert.Bind(r.series->view).Bind(r.series->name);
        else
          insert.BindNull().BindNull();
        insert.Bind(*r.property).Bind(r.timeMs).Bind(*r.value).Bind(AsNumber(*r.value));
      }
      insert.Step();
    }
    m_batch.clear();
  }

  using ObjectKey = std::tuple<std::string, std::string, std::string>;

  Db m_db;
  int m_waitMs;
  int64_t m_run = 0;
  int64_t m_pendingMs = 0;
  std::vector<ResultRecord> m_pending;
  std::deque<StepRow> m_queue;  // steps not written yet, in order
  std::map<ObjectKey, int64_t> m_objects;
  std::vector<ObjectKey> m_added;  // by the transaction under way
  struct PendingRow {
    int64_t object;
    std::optional<int64_t> step;
    const CollectedSeries* series;  // a view's point; null for a step's end
    const std::string* property;
    int64_t timeMs;
    const std::string* value;
  };
  std::vector<PendingRow> m_batch;  // rows of the transaction under way, not yet inserted
  // After m_db: finalized before it closes.
  std::unique_ptr<Statement> m_insertStep;
  std::unique_ptr<Statement> m_insertObject;
  std::unique_ptr<Statement> m_insertRow;
  std::unique_ptr<Statement> m_insertRows;  // kRowsPerInsert rows
};

}  // namespace

std::unique_ptr<RunListener> MakeResultsDb(const std::string& path) {
  const int waitMs = ResultsDbWaitMs();
  try {
    return std::make_unique<ResultsDb>(path, waitMs);
  } catch (const DbError& e) {
    // Not a bad file: the run could not start (status 1).
    if (e.Busy())
      throw std::runtime_error(Printable(path + ": the results database is " + LockedText(waitMs)));
    throw InputError(path, 0, 0, std::string("cannot open the results database: ") + e.what());
  } catch (const std::exception& e) {
    throw InputError(path, 0, 0, std::string("cannot open the results database: ") + e.what());
  }
}

}  // namespace edc_host
