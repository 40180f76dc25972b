#pragma once
// The results store on a PostgreSQL server that many machines write to (--results-db postgresql://...,
// a libpq service=NAME or key=value string), with the SQLite store's schema.
#include <memory>
#include <string>

#include "PgConnection.h"
#include "ResultsReader.h"
#include "RunListener.h"

namespace edc_host {

// Connects and creates or migrates the schema; throws InputError when it cannot (a password in the
// target, a refused login, a schema newer than this program's).
std::unique_ptr<RunListener> MakePostgresResultsDb(const std::string& target);

// The reader of a PostgreSQL target; throws InputError when it cannot open it.
std::unique_ptr<ResultsReader> OpenPostgresReader(const std::string& target);

}  // namespace edc_host
