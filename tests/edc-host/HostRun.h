#pragma once
// Runs the built edc-host in a fresh folder and collects what it leaves: exit status, stdout, stderr, the
// JSON report and the simulator's recording.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"

namespace edc_host_test {

using edc_test_support::ReadFile;

// One router with a telnet session, for tests about anything but the project.
inline constexpr char kOneDeviceProject[] =
    "devices:\n"
    "  - name: r1\n"
    "    deviceType: EdgeRouter\n"
    "    session: {Name: r1-s, SessionType: TELNET}\n";

struct HostResult {
  int exitStatus = -1;
  std::string out;
  std::string err;
  std::string reportText;
  nlohmann::json report;  // null when no report was written
  std::string recordingText;
  std::vector<nlohmann::json> recording;

  // The report's objects of a class.
  std::vector<nlohmann::json> Objects(const std::string& className) const {
    std::vector<nlohmann::json> found;
    if (report.is_object())
      for (const auto& o : report["objects"])
        if (o["class"] == className) found.push_back(o);
    return found;
  }
  nlohmann::json Object(const std::string& name) const {
    if (report.is_object())
      for (const auto& o : report["objects"])
        if (o["name"] == name) return o;
    return nullptr;
  }
  std::vector<nlohmann::json> Requests(const std::string& name) const {
    std::vector<nlohmann::json> found;
    for (const auto& r : recording)  // transfer lines have no request name
      if (r.contains("request") && r["request"] == name) found.push_back(r);
    return found;
  }
};

// `text` as one word of sh, whatever it holds.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A member of a recorded request, by name.
inline nlohmann::json Member(const nlohmann::json& request, const std::string& name) {
  for (const auto& m : request["members"])
    if (m["name"] == name) return m["value"];
  return nullptr;
}

// What a run left in `folder`: stdout, stderr, the report (report.json) and the recording (recording.jsonl).
inline HostResult ReadHostResult(const std::string& folder, int exitStatus) {
  const std::string report = folder + "/report.json";
  const std::string record = folder + "/recording.jsonl";
  HostResult r;
  r.exitStatus = exitStatus;
  r.out = ReadFile(folder + "/stdout");
  r.err = ReadFile(folder + "/stderr");
  if (std::filesystem::exists(report)) {
    r.reportText = ReadFile(report);
    r.report = nlohmann::json::parse(r.reportText, nullptr, false);
  }
  if (std::filesystem::exists(record)) {
    r.recordingText = ReadFile(record);
    std::istringstream lines(r.recordingText);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) r.recording.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return r;
}

// Starts edc-host with `args` in `folder` and returns its process id; stdout and stderr go to files there.
// `env` adds variables to the child's environment.
inline pid_t StartHost(const std::string& folder, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<std::string> words = {std::string(EDC_BINARY_DIR) + "/bin/edc-host"};
  words.insert(words.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open((folder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    if (::chdir(folder.c_str()) == 0) ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

class HostTest : public ::testing::Test {
 protected:
  const std::string& Dir() const { return m_dir.Root(); }
  static std::string Examples() { return std::string(EDC_SOURCE_DIR) + "/examples"; }

  std::string Write(const std::string& name, const std::string& content) const {
    return m_dir.Write(name, content);
  }
  // A private copy of the bundled template library, since commands write into it.
  std::string ExampleData() const {
    const std::string data = Dir() + "/data";
    std::filesystem::copy(Examples() + "/data", data, std::filesystem::copy_options::recursive);
    return data;
  }

  // Runs edc-host with the arguments; adds --report and --record for `run` unless told otherwise.
  // Shell words run before edc-host ("ulimit -n 64; "), and where its stdout goes instead of a file.
  void SetShellPrefix(const std::string& prefix) { m_shellPrefix = prefix; }
  void SetStdout(const std::string& path) { m_stdout = path; }

  HostResult Run(std::vector<std::string> args, bool reportAndRecord = true) const {
    return RunIn(Dir(), std::move(args), reportAndRecord);
  }
  // The same with `folder` for the run's own files, so that several runs may go at once.
  HostResult RunIn(const std::string& folder, std::vector<std::string> args, bool reportAndRecord = true) const {
    const std::string report = folder + "/report.json";
    const std::string record = folder + "/recording.jsonl";
    std::filesystem::remove(report);
    std::filesystem::remove(record);
    if (reportAndRecord) args.insert(args.end(), {"--report", report, "--record", record});
    std::string cmd = "cd " + ShellQuote(folder) + " && " + m_shellPrefix +
                      ShellQuote(std::string(EDC_BINARY_DIR) + "/bin/edc-host");
    for (const std::string& a : args) cmd += " " + ShellQuote(a);
    cmd += " >" + ShellQuote(m_stdout.empty() ? folder + "/stdout" : m_stdout) + " 2>" +
           ShellQuote(folder + "/stderr") + " </dev/null";
    const int rc = std::system(cmd.c_str());
    HostResult r = ReadHostResult(folder, WIFEXITED(rc) ? WEXITSTATUS(rc) : -1);
    if (!m_stdout.empty()) r.out.clear();
    return r;
  }

 private:
  edc_test_support::TempDir m_dir;
  std::string m_shellPrefix;
  std::string m_stdout;
};

}  // namespace edc_host_test
