// Steps with their result rows into the results stores (SQLite and PostgreSQL, through the listener a run
// feeds) against the raw clients inserting the same rows: a prepared step insert and a prepared row insert
// run again and again, in one transaction per step. One writer, and eight at once, each with its own run.
// PostgreSQL: EDC_BENCH_PG names the database (results_store.py starts a server of its own for it).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Outputs.h"
#include "ResultsPostgres.h"

namespace {

using edc_host::ResultRecord;
using edc_host::RunListener;

// Four objects of 11 values make 44 result rows a step. StepRecords builds to these sizes and the
// raw clients index their objects by the same kObjects, so both sides insert the same number of
// rows.
constexpr int kObjects = 4;  // result objects of a step, 11 values each (a custom command's results)
constexpr int kValues = 11;
constexpr int kRowsPerStep = kObjects * kValues;

// Builds the same rows for the store and the raw clients. The values change with the step: in step
// 7, column 3 holds "73" and column 2 holds "text 7". Columns 2, 5 and 8 are text, so each object
// has 8 numeric values and 3 text ones.
std::vector<ResultRecord> StepRecords(int step) {
  std::vector<ResultRecord> records;
  for (int o = 0; o < kObjects; ++o) {
    ResultRecord r;
    r.handle = static_cast<uint32_t>(100 + o);
    r.resultClass = "ExternalDeviceCustom1CommandResults";
    r.owner = "edge" + std::to_string(o) + "-telnet";
    r.name = "ExternalDeviceCustom1CommandResults 1";
    for (int v = 0; v < kValues; ++v)
      r.values.push_back({"Column" + std::to_string(v), "Column " + std::to_string(v),
                          v % 3 == 2 ? "text " + std::to_string(step) : std::to_string(step * 10 + v)});
    // Moving hands over the vector of 11 values instead of copying its strings.
    records.push_back(std::move(r));
  }
  return records;
}

// A variable set to the empty string counts as unset, so the PostgreSQL benchmarks skip in both
// cases.
const char* PgTarget() {
  const char* target = std::getenv("EDC_BENCH_PG");
  return target && *target ? target : nullptr;
}

// The process id keeps two runs of the program apart. The callers put the thread index into the
// name as well, as in edc-bench-4711-store-0.db.
std::string TempFile(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("edc-bench-") + std::to_string(::getpid()) + "-" + name))
      .string();
}

// In WAL mode SQLite keeps two companion files beside the database. Removing a file that does not
// exist is no error here, so it does not matter whether SQLite already cleaned them up.
void RemoveDb(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

// What `open` makes; null, and the benchmark skipped with the reason, when it throws.
template <typename T>
std::unique_ptr<T> OpenOrSkip(benchmark::State& state, const std::function<std::unique_ptr<T>()>& open) {
  // Callers must test the result for null and return before their timing loop. T cannot be deduced
  // from a lambda passed as a std::function, which is why RawSteps is called with its type spelled
  // out.
  try {
    return open();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

// One store, one run; each iteration one step. Rows per second over every thread.
void StoreSteps(benchmark::State& state, const std::function<std::unique_ptr<RunListener>()>& open) {
  // The store belongs to this function and is destroyed on return, so the caller can delete the
  // database file afterwards.
  const std::unique_ptr<RunListener> store = OpenOrSkip(state, open);
  if (!store) return;
  // The run is opened once, before the loop, so its cost is not part of the time per step.
  store->RunStarted({"/bench/project.yaml", "/bench/sequence.yaml", "/bench/data", "embedded", 1});
  const std::vector<edc_host::CollectedLine> log;
  int step = 0;
  for (auto _ : state) {
    ++step;
    edc_host::StepOutcome o;
    o.index = step;
    o.command = "ExternalDeviceCustom1Command";
    o.name = "step " + std::to_string(step);
    o.passed = true;
    o.passFailState = 1;
    // Built inside the timed loop, as in RawSteps, so the cost of making the records weighs on
    // both sides of the ratio.
    const auto records = StepRecords(step);
    // The rows are handed over first, then the end of the step they belong to; the two calls
    // together are one step's work.
    store->ResultRows(step, step, records);
    store->StepEnded({o, step, step, log});
  }
  // The library divides a rate counter by the elapsed time and sums it over the threads: 100 steps
  // count as 4400 rows.
  state.counters["rows/s"] = benchmark::Counter(double(step) * kRowsPerStep, benchmark::Counter::kIsRate);
}

void BM_SqliteStore(benchmark::State& state) {
  // The thread index gives each benchmark thread a database of its own.
  const std::string path = TempFile(("store-" + std::to_string(state.thread_index()) + ".db").c_str());
  StoreSteps(state, [&] { return edc_host::MakeResultsDb(path); });
  RemoveDb(path);
}

void BM_PostgresStore(benchmark::State& state) {
  if (!PgTarget()) return state.SkipWithError("EDC_BENCH_PG is not set");
  StoreSteps(state, [] { return edc_host::MakePostgresResultsDb(PgTarget()); });
}

// The raw side: the store's schema (made by the store), its objects inserted once, then per step the
// step row and its rows with two prepared statements in one transaction.
struct RawSqlite {
  explicit RawSqlite(const std::string& path) {
    // The returned store is a temporary, destroyed at the end of this statement, so it is gone
    // before the raw connection opens the file.
    edc_host::MakeResultsDb(path);  // the schema
    sqlite3_open(path.c_str(), &db);
    sqlite3_busy_timeout(db, 30000);
    // With WAL and synchronous NORMAL a commit does not wait for a disk sync; syncs come at
    // checkpoints.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(
        db,
        "INSERT INTO runs (started_ms, project, sequence, data_dir, vantor) VALUES (1, 'p', 's', 'd', 'v')",
        nullptr, nullptr, nullptr);
    run = sqlite3_last_insert_rowid(db);
    for (int o = 0; o < kObjects; ++o) {
      const std::string sql = "INSERT INTO result_objects (run_id, class, owner, name, handle) VALUES (" +
                              std::to_string(run) + ", 'c', 'edge" + std::to_string(o) + "', 'n', 1)";
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
      // The ids are kept in the order of StepRecords, so objects[o] is the parent of the rows in
      // records[o].
      objects.push_back(sqlite3_last_insert_rowid(db));
    }
    // Both statements are prepared once, before the timed loop, so a step pays only for binding
    // and running them. Six columns vary; the rest are literals in the SQL.
    sqlite3_prepare_v2(
        db,
        "INSERT INTO steps (run_id, step_index, command, name, outcome, expected, as_expected, "
        "pass_fail_state, status, error_text, started_ms, ended_ms, duration_ms, handle, teardown) "
        "VALUES (?, ?, ?, ?, 'passed', 'passed', 1, 1, '', '', ?, ?, 0, 0, 0)",
        -1, &step, nullptr);
    sqlite3_prepare_v2(
        db,
        "INSERT INTO result_rows (object_id, step_id, view, series, property, time_ms, value, number) "
        "VALUES (?, ?, NULL, NULL, ?, ?, ?, ?)",
        -1, &row, nullptr);
  }
  ~RawSqlite() {
    // Statements go before the connection, because sqlite3_close refuses to close while any is
    // unfinalized.
    sqlite3_finalize(step);
    sqlite3_finalize(row);
    sqlite3_close(db);
  }
  void Step(int index, const std::vector<ResultRecord>& records, const std::string& name) {
    // IMMEDIATE takes the write lock here instead of at the first insert. One transaction around
    // the step means one commit for 45 inserts.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_bind_int64(step, 1, run);
    sqlite3_bind_int64(step, 2, index);
    // SQLITE_STATIC makes SQLite keep the pointer without copying. The strings live in records and
    // name, which outlast the sqlite3_step call that reads them.
    sqlite3_bind_text(step, 3, records[0].resultClass.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(step, 4, name.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(step, 5, index);
    sqlite3_bind_int64(step, 6, index);
    sqlite3_step(step);
    // A statement must be reset before it can be bound again, here for the next step.
    sqlite3_reset(step);
    // Read before the row inserts, since each of them changes the last row id of the connection.
    const int64_t stepId = sqlite3_last_insert_rowid(db);
    for (int o = 0; o < kObjects; ++o)
      for (const auto& v : records[o].values) {
        sqlite3_bind_int64(row, 1, objects[o]);
        sqlite3_bind_int64(row, 2, stepId);
        sqlite3_bind_text(row, 3, v.property.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(row, 4, index);
        sqlite3_bind_text(row, 5, v.text.c_str(), -1, SQLITE_STATIC);
        // strtod turns "73" into 73.0 and gives 0.0 for "text 7", so a number is bound for every
        // row.
        sqlite3_bind_double(row, 6, std::strtod(v.text.c_str(), nullptr));
        sqlite3_step(row);
        sqlite3_reset(row);
      }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* step = nullptr;
  sqlite3_stmt* row = nullptr;
  int64_t run = 0;
  std::vector<int64_t> objects;
};

// The PostgreSQL counterpart of RawSqlite, with ids held as strings because libpq is given its
// parameters as text here. Prepared statement names belong to a connection, so eight threads can
// each use "step" and "row".
struct RawPostgres {
  explicit RawPostgres(const char* target) {
    edc_host::MakePostgresResultsDb(target);  // the schema
    db = PQconnectdb(target);
    if (PQstatus(db) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(db));
    run = Value(
        "INSERT INTO runs (started_ms, project, sequence, data_dir, vantor) VALUES (1, 'p', 's', 'd', 'v') "
        "RETURNING id");
    for (int o = 0; o < kObjects; ++o)
      objects.push_back(Value("INSERT INTO result_objects (run_id, class, owner, name, handle) VALUES (" +
                              run + ", 'c', 'edge" + std::to_string(o) + "', 'n', 1) RETURNING id"));
    PQclear(
        PQprepare(db, "step",
                  "INSERT INTO steps (run_id, step_index, command, name, outcome, expected, as_expected, "
                  "pass_fail_state, status, error_text, started_ms, ended_ms, duration_ms, handle, teardown) "
                  "VALUES ($1, $2, $3, $4, 'passed', 'passed', 1, 1, '', '', $5, $6, 0, 0, 0) RETURNING id",
                  0, nullptr));
    PQclear(PQprepare(
        db, "row",
        "INSERT INTO result_rows (object_id, step_id, view, series, property, time_ms, value, number) "
        "VALUES ($1, $2, NULL, NULL, $3, $4, $5, $6)",
        0, nullptr));
  }
  ~RawPostgres() { PQfinish(db); }
  // Runs one statement and returns the first column of its first row, or an empty string when no
  // row comes back. The value is copied because PQclear frees the memory PQgetvalue points into.
  std::string Value(const std::string& sql) {
    PGresult* r = PQexec(db, sql.c_str());
    std::string v = PQntuples(r) ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return v;
  }
  // Each statement is a round trip to the server: BEGIN, the step, 44 rows and COMMIT make 47 per
  // step.
  void Step(int index, const std::vector<ResultRecord>& records, const std::string& name) {
    PQclear(PQexec(db, "BEGIN"));
    const std::string i = std::to_string(index);
    const char* stepValues[] = {run.c_str(),  i.c_str(), records[0].resultClass.c_str(),
                                name.c_str(), i.c_str(), i.c_str()};
    // RETURNING id brings the step's id back with the insert, so no further query is needed before
    // the rows.
    PGresult* r = PQexecPrepared(db, "step", 6, stepValues, nullptr, nullptr, 0);
    const std::string stepId = PQgetvalue(r, 0, 0);
    PQclear(r);
    for (int o = 0; o < kObjects; ++o)
      for (const auto& v : records[o].values) {
        // A null pointer is sent as SQL NULL. Text values start with 't' and get no number, while
        // "73" goes out twice, as value and as number.
        const char* values[] = {objects[o].c_str(), stepId.c_str(),
                                v.property.c_str(), i.c_str(),
                                v.text.c_str(),     v.text[0] == 't' ? nullptr : v.text.c_str()};
        PQclear(PQexecPrepared(db, "row", 6, values, nullptr, nullptr, 0));
      }
    r = PQexec(db, "COMMIT");
    // The status must be read before PQclear frees the result. The error message belongs to the
    // connection and is still there afterwards.
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok) throw std::runtime_error(PQerrorMessage(db));
  }
  PGconn* db = nullptr;
  std::string run;
  std::vector<std::string> objects;
};

template <typename Raw>
void RawSteps(benchmark::State& state, const std::function<std::unique_ptr<Raw>()>& open) {
  // Connecting, making the schema and preparing the statements all happen here, ahead of the timed
  // loop.
  const std::unique_ptr<Raw> raw = OpenOrSkip(state, open);
  if (!raw) return;
  int step = 0;
  for (auto _ : state) {
    ++step;
    const auto records = StepRecords(step);
    raw->Step(step, records, "step " + std::to_string(step));
  }
  state.counters["rows/s"] = benchmark::Counter(double(step) * kRowsPerStep, benchmark::Counter::kIsRate);
}

void BM_SqliteRaw(benchmark::State& state) {
  const std::string path = TempFile(("raw-" + std::to_string(state.thread_index()) + ".db").c_str());
  RawSteps<RawSqlite>(state, [&] { return std::make_unique<RawSqlite>(path); });
  RemoveDb(path);
}

void BM_PostgresRaw(benchmark::State& state) {
  if (!PgTarget()) return state.SkipWithError("EDC_BENCH_PG is not set");
  RawSteps<RawPostgres>(state, [] { return std::make_unique<RawPostgres>(PgTarget()); });
}

// Real time is measured because a thread's processor time would leave out the waiting on the disk
// or the database server.
BENCHMARK(BM_SqliteStore)->UseRealTime();
BENCHMARK(BM_SqliteRaw)->UseRealTime();
BENCHMARK(BM_PostgresStore)->UseRealTime();
BENCHMARK(BM_PostgresRaw)->UseRealTime();
// Each of the eight threads runs the whole function, so each opens a store and a run of its own.
BENCHMARK(BM_PostgresStore)->Threads(8)->UseRealTime();
BENCHMARK(BM_PostgresRaw)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  edc_bench::CRatioReporter reporter;
  // The rows below read their times from the reporter, so the benchmarks have to run first.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string size = std::to_string(kRowsPerStep) + " rows a step";
  edc_bench::PrintRow("results store, SQLite", reporter.Ns("BM_SqliteStore"), reporter.Ns("BM_SqliteRaw"),
                      "results store, SQLite (per step)", size, "<= 1.5");
  // UseRealTime adds "/real_time" to a benchmark's name and Threads(8) adds "/threads:8"; these
  // lookups must follow any change to the registrations above.
  edc_bench::PrintRow("results store, PostgreSQL", reporter.Ns("BM_PostgresStore/real_time"),
                      reporter.Ns("BM_PostgresRaw/real_time"), "results store, PostgreSQL (per step)", size,
                      "<= 1.5");
  edc_bench::PrintRow("results store, PostgreSQL, 8 writers",
                      reporter.Ns("BM_PostgresStore/real_time/threads:8"),
                      reporter.Ns("BM_PostgresRaw/real_time/threads:8"),
                      "results store, PostgreSQL, 8 writers", size, "<= 1.5");
  benchmark::Shutdown();
}
