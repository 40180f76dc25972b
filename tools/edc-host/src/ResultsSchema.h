#pragma once
// The schema of a results database and the wait both stores share, written once: each step brings a database
// from the version before it to the next. SQLite keeps the version in PRAGMA user_version, PostgreSQL in the
// table schema_version.
#include <string>

struct sqlite3;

namespace edc_host {

enum class SqlDialect { Sqlite, Postgres };

// SQLite's text for the last failed call on `db`, with the system's reason when a system call failed.
std::string SqliteReason(sqlite3* db);

// The number of steps, the version this program writes.
int ResultsSchemaVersion();

// Step `from` (0-based: it brings version `from` to `from` + 1) in the dialect's words.
std::string ResultsSchemaStep(int from, SqlDialect dialect);

// How long a write waits for the database (another writer, a server that restarts): long enough for any
// reader or run on the same machine and for a server's restart. EDC_RESULTS_DB_WAIT_MS sets another;
// throws InputError for a value that is no number of milliseconds.
int ResultsDbWaitMs();

// "30 s", "1.5 s"
std::string SecondsText(int ms);

}  // namespace edc_host
