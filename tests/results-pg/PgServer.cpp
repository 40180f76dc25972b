#include "PgServer.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace edc_results_pg_test {

namespace {

constexpr char kUser[] = "edc";

std::string RandomHex(std::size_t bytes) {
  std::ifstream in("/dev/urandom", std::ios::binary);
  std::string hex;
  for (std::size_t i = 0; i < bytes; ++i) {
    char b[3];
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(in.get()));
    hex += b;
  }
  return hex;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

PgServer::PgServer() {
  m_bin = EDC_PG_BINDIR;
  if (m_bin.empty() || !std::filesystem::exists(m_bin + "/initdb")) {
    m_skip = "PostgreSQL's server programs are not installed (Debian package postgresql)";
    return;
  }
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
      m_skip = "running as root, and there is no user nobody to run postgres as";
      return;
    }
    m_uid = nobody->pw_uid;
    m_gid = nobody->pw_gid;
  } else {
    m_uid = ::geteuid();
    m_gid = ::getegid();
  }
  char dir[] = "/tmp/edc-pg-XXXXXX";  // short: the socket's path has a bound
  if (!::mkdtemp(dir)) {
    m_skip = std::string("cannot make a temporary folder: ") + std::strerror(errno);
    return;
  }
  m_dir = dir;
  if (::chown(dir, m_uid, m_gid) != 0) ADD_FAILURE() << "chown " << m_dir << ": " << std::strerror(errno);

  // The guardian: stops the server and removes the folder once this process's end of the pipe closes.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    m_skip = "cannot make a pipe";
    return;
  }
  m_guardian = ::fork();
  if (m_guardian == 0) {
    ::setsid();
    ::dup2(pipeFds[0], 0);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0))
      ::_exit(126);
    const char* script =
        "cat >/dev/null; \"$2/pg_ctl\" -D \"$1/data\" stop -m immediate >/dev/null 2>&1; rm -rf \"$1\"";
    ::execl("/bin/sh", "sh", "-c", script, "sh", m_dir.c_str(), m_bin.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[0]);
  m_guard = pipeFds[1];

  m_password = RandomHex(12);
  const std::string pwFile = m_dir + "/pw";
  std::ofstream(pwFile) << m_password << "\n";
  ::chown(pwFile.c_str(), m_uid, m_gid);
  ::chmod(pwFile.c_str(), 0600);
  std::string log;
  const int initdb =
      RunAsServer({m_bin + "/initdb", "-D", m_dir + "/data", "-U", kUser, "--auth=scram-sha-256",
                   "--pwfile=" + pwFile, "-N", "-E", "UTF8", "--no-locale"},
                  log);
  std::filesystem::remove(pwFile);
  if (initdb != 0) {
    m_skip = "initdb failed: " + log;
    return;
  }
  // Test servers need not survive a crash of the machine: no fsync.
  std::ofstream(m_dir + "/data/postgresql.conf", std::ios::app)
      << "listen_addresses = ''\nunix_socket_directories = '" << m_dir << "'\nfsync = off\n";
  if (!Ctl("start", log)) {
    m_skip = "the server did not start: " + log;
    return;
  }
  // Any host: the tests also reach the server through a proxy's socket.
  std::ofstream(PassFile()) << "*:5432:*:" << kUser << ":" << m_password << "\n";
  ::chmod(PassFile().c_str(), 0600);
  ::setenv("PGPASSFILE", PassFile().c_str(), 1);
  for (const char* v : {"PGPASSWORD", "PGSERVICE", "PGSERVICEFILE", "PGHOST", "PGDATABASE", "PGUSER"})
    ::unsetenv(v);
  CreateDatabase("results");
}

PgServer::~PgServer() {
  if (m_guard >= 0) ::close(m_guard);
  if (m_guardian > 0) ::waitpid(m_guardian, nullptr, 0);
}

std::string PgServer::Target(const std::string& db) const {
  return "host=" + m_dir + " port=5432 user=" + kUser + " dbname=" + db;
}

void PgServer::CreateDatabase(const std::string& db) { PgQuery(Target("postgres"), "CREATE DATABASE " + db); }

bool PgServer::Ctl(const std::string& action, std::string& log) {
  std::vector<std::string> argv = {
      m_bin + "/pg_ctl", "-D", m_dir + "/data", "-l", m_dir + "/server.log", "-w", "-t", "60", action};
  if (action != "start") argv.insert(argv.end(), {"-m", "fast"});
  return RunAsServer(argv, log) == 0;
}

int PgServer::RunAsServer(std::vector<std::string> argv, std::string& log) {
  const std::string out = m_dir + "/command.log";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::fchown(fd, m_uid, m_gid);
    // The server goes on after the test's own process group is signalled; the guardian stops it.
    ::setsid();
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0))
      ::_exit(126);
    if (::chdir(m_dir.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(&a[0]);
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  log = Slurp(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PgRows PgQuery(const std::string& target, const std::string& sql, const std::vector<std::string>& params) {
  PgRows rows;
  PGconn* conn = PQconnectdb(target.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    ADD_FAILURE() << "cannot connect to " << target << ": " << PQerrorMessage(conn);
    PQfinish(conn);
    return rows;
  }
  PQsetNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  std::vector<const char*> values;
  for (const auto& p : params) values.push_back(p.c_str());
  // Without parameters, several statements may go at once.
  PGresult* r = values.empty() ? PQexec(conn, sql.c_str())
                               : PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                              values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = PQresultStatus(r);
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
    ADD_FAILURE() << sql << ": " << PQresultErrorMessage(r);
  } else {
    for (int i = 0; i < PQntuples(r); ++i) {
      std::vector<std::string> row;
      for (int c = 0; c < PQnfields(r); ++c)
        row.push_back(PQgetisnull(r, i, c) ? "NULL" : PQgetvalue(r, i, c));
      rows.push_back(std::move(row));
    }
  }
  PQclear(r);
  PQfinish(conn);
  return rows;
}

std::string PgOne(const std::string& target, const std::string& sql, const std::vector<std::string>& params) {
  const PgRows rows = PgQuery(target, sql, params);
  return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
}

}  // namespace edc_results_pg_test
