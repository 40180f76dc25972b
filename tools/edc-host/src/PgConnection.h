#pragma once
// One libpq connection to a results database on a PostgreSQL server, for the store and the reader.
// Passwords come from libpq's own files and environment (PGPASSFILE, a service file, PGPASSWORD): a
// target that carries one is refused, and a target is only ever shown with any password taken out.
// Every value is a bound parameter, sent as text.
#include <libpq-fe.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace edc_host {

// postgresql://..., postgres://... or a libpq key=value string (service=lab, host=... dbname=...).
bool IsPostgresTarget(const std::string& target);

// The target as it may be shown: without the password it may carry.
std::string ShownTarget(const std::string& target);

// A failed call: the server's or libpq's text, and whether trying again on a new connection may succeed
// (the connection went, the server is shutting down or starting up).
class PgError : public std::runtime_error {
 public:
  PgError(const std::string& text, bool transient) : std::runtime_error(text), m_transient(transient) {}
  bool Transient() const { return m_transient; }

 private:
  bool m_transient;
};

// Parameters in order ($1, $2, ...); a missing value is NULL.
using PgParams = std::vector<std::optional<std::string>>;

class PgResult {
 public:
  explicit PgResult(PGresult* r) : m_r(r, PQclear) {}
  int Rows() const { return PQntuples(m_r.get()); }
  int Columns() const { return PQnfields(m_r.get()); }
  bool Null(int row, int column) const { return PQgetisnull(m_r.get(), row, column) != 0; }
  std::string Text(int row, int column) const { return PQgetvalue(m_r.get(), row, column); }
  int64_t Int(int row, int column) const { return std::stoll(Text(row, column)); }

 private:
  std::unique_ptr<PGresult, void (*)(PGresult*)> m_r;
};

class PgConnection {
 public:
  // Checks the target (InputError for one with a password or one libpq cannot read) and connects;
  // a failed connection is a PgError.
  explicit PgConnection(const std::string& target);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Statements without parameters, several at once (the schema's steps, BEGIN, COMMIT).
  void Run(const std::string& sql);
  PgResult Exec(const std::string& sql, const PgParams& params);
  void Prepare(const std::string& name, const std::string& sql);
  // `values`: one pointer per parameter, null for NULL; they need only live for the call.
  PgResult ExecPrepared(const std::string& name, const std::vector<const char*>& values);

 private:
  PgResult Check(PGresult* r);
  PGconn* m_conn = nullptr;
};

}  // namespace edc_host
