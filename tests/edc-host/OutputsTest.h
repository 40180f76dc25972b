#pragma once
// Runs of the bundled example project with outputs, and their outputs read back as their consumers read
// them: the results database with SQLite, JUnit XML with a JUnit reader on node (tests/node, installed by
// scripts/install-deps).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HostRun.h"

namespace edc_host_test {

// A read-only look into a results database.
class Query {
 public:
  Query(const std::string& path, const std::string& sql) {
    // A run may be writing meanwhile.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(m_db, 10000) != SQLITE_OK ||
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
      ADD_FAILURE() << path << ": " << sqlite3_errmsg(m_db);
  }
  ~Query() {
    sqlite3_finalize(m_stmt);
    sqlite3_close(m_db);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Bind(const std::string& v) {
    sqlite3_bind_text(m_stmt, ++m_next, v.c_str(), -1, SQLITE_TRANSIENT);
    return *this;
  }
  // Every row, each column as text ("NULL" for null).
  std::vector<std::vector<std::string>> Rows() {
    std::vector<std::vector<std::string>> rows;
    while (m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(m_stmt); ++c) {
        const unsigned char* t = sqlite3_column_text(m_stmt, c);
        row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }
  std::string One() {
    const auto rows = Rows();
    return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
  }

 private:
  sqlite3* m_db = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
  int m_next = 0;
};

// The output of a command, or "" when it cannot run.
inline std::string Capture(const std::string& cmd, int& status) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int rc = pclose(p);
  status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline std::string Quote(const std::string& s) { return "'" + s + "'"; }

// What junit2json makes of a JUnit file; null (and a failure) when it cannot read it.
inline nlohmann::json ReadJUnit(const std::string& path) {
  const std::string reader = std::string(EDC_SOURCE_DIR) + "/tests/node/read-junit.mjs";
  if (!std::filesystem::exists(std::string(EDC_SOURCE_DIR) + "/tests/node/node_modules/junit2json")) {
    ADD_FAILURE() << "junit2json is missing: run scripts/install-deps";
    return nullptr;
  }
  int status = -1;
  const std::string text = Capture(Quote(EDC_NODE) + " " + Quote(reader) + " " + Quote(path), status);
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (status != 0 || !parsed.is_object()) {
    ADD_FAILURE() << "junit2json cannot read " << path << ": " << text;
    return nullptr;
  }
  return parsed;
}

class OutputsTest : public HostTest {
 protected:
  std::string Sequence(const std::string& steps) { return Write("sequence.yaml", "steps:\n" + steps); }
  static std::string Step(const std::string& command, const std::string& name, const std::string& targets,
                          const std::string& extra = std::string()) {
    return "  - command: " + command + "\n    name: \"" + name + "\"\n    properties: {HandleList: [" +
           targets + "], WaitTime: 20}\n" + extra;
  }
  HostResult RunWith(const std::string& sequence, std::vector<std::string> outputs,
                     const std::string& scenario = std::string()) {
    std::vector<std::string> args = {
        "run", Examples() + "/project.yaml", "--sequence", sequence, "--data-dir", Data()};
    if (!scenario.empty()) args.insert(args.end(), {"--scenario", scenario});
    args.insert(args.end(), outputs.begin(), outputs.end());
    return Run(args);
  }
  std::string Data() {
    if (!std::filesystem::exists(Dir() + "/data")) ExampleData();
    return Dir() + "/data";
  }
  std::string Db() const { return Dir() + "/results.db"; }
};

// Pages loaded in headless Chromium (EDC_CHROMIUM names another), each with a profile of its own in the
// test's folder.
class BrowserTest : public OutputsTest {
 protected:
  static std::string Chromium() {
    if (const char* env = std::getenv("EDC_CHROMIUM"); env && *env) return env;
    return EDC_CHROMIUM;
  }
  // Chromium's stdout for `what` (--dump-dom, --screenshot=...) done on `url`.
  std::string Browser(const std::string& what, const std::string& url) {
    std::string cmd =
        Quote(Chromium()) +
        " --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
        "--disable-component-update --disable-sync --user-data-dir=" +
        Quote(Dir() + "/profile-" + std::to_string(++m_profiles));
    if (geteuid() == 0) cmd += " --no-sandbox";
    cmd += " " + what + " " + Quote(url) + " 2>" + Quote(Dir() + "/chromium.err");
    int status = -1;
    const std::string out = Capture(cmd, status);
    EXPECT_EQ(status, 0) << edc_test_support::ReadFile(Dir() + "/chromium.err");
    return out;
  }
  int m_profiles = 0;
};

inline const std::string kConnect =
    "  - command: ExternalDeviceSessionConnectCommand\n    properties: {HandleList: [project], WaitTime: "
    "20}\n";

}  // namespace edc_host_test
