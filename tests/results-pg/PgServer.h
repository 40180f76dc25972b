#pragma once
// A PostgreSQL server of the test's own: initdb into a temporary folder, run by an unprivileged user
// (nobody when the test runs as root, as postgres refuses root), listening only on a Unix socket in that
// folder. Logins take a password (SCRAM), which the tests give through a password file (PGPASSFILE), as a
// lab does. A guardian process in a session of its own stops the server and removes the folder when the
// test process ends, however it ends: it waits for the end of a pipe only this process holds.
#include <string>
#include <vector>

namespace edc_results_pg_test {

using PgRows = std::vector<std::vector<std::string>>;

class PgServer {
 public:
  PgServer();
  ~PgServer();
  PgServer(const PgServer&) = delete;
  PgServer& operator=(const PgServer&) = delete;

  // Why the server could not start; empty when it runs.
  const std::string& SkipReason() const { return m_skip; }
  // The connection string of database `db` (made by CreateDatabase), without a password.
  std::string Target(const std::string& db = "results") const;
  const std::string& Dir() const { return m_dir; }
  const std::string& Password() const { return m_password; }
  // The password file that logs the tests in; PGPASSFILE names it for this process and its children.
  std::string PassFile() const { return m_dir + "/pgpass"; }

  void CreateDatabase(const std::string& db);
  // pg_ctl restart / stop / start, as the server's user; false (and the log) when it failed.
  bool Ctl(const std::string& action, std::string& log);

 private:
  // Runs argv as the server's user, its output into `log`; its exit status.
  int RunAsServer(std::vector<std::string> argv, std::string& log);

  std::string m_skip;
  std::string m_dir;
  std::string m_bin;
  std::string m_password;
  unsigned m_uid = 0;
  unsigned m_gid = 0;
  int m_guard = -1;  // the write end of the guardian's pipe
  int m_guardian = -1;
};

// Every row of a query (each column as text, "NULL" for null); a failed test when it fails.
PgRows PgQuery(const std::string& target, const std::string& sql,
               const std::vector<std::string>& params = {});
std::string PgOne(const std::string& target, const std::string& sql,
                  const std::vector<std::string>& params = {});

}  // namespace edc_results_pg_test
