// What a hostile file or a starved process must not do to a run: leak a password through the escaped
// traffic log, put raw control characters on the terminal, lose its output or its report silently, or
// fail a connect for want of descriptors without saying so.
#include <gtest/gtest.h>

#include <string>

#include "HostRun.h"
#include "vantor_sim/Simulator.h"

namespace edc_host_test {
namespace {

const char kConnect[] =
    "steps:\n"
    "  - command: ExternalDeviceSessionConnectCommand\n"
    "    properties: {WaitTime: 10}\n";

// A project of `devices` devices, each with a session.
std::string Devices(int devices) {
  std::string text = "devices:\n";
  for (int i = 0; i < devices; ++i)
    text += "  - name: d" + std::to_string(i) + "\n    deviceType: EdgeRouter\n    session: {Name: s" +
            std::to_string(i) + ", SessionType: TELNET}\n";
  return text;
}

// The traffic log shows member texts escaped; the user name here is the password, as people do.
TEST_F(HostTest, PasswordWithQuoteBackslashOrControlCharacterStaysOutOfTheDebugLog) {
  const std::string project =
      Write("project.yaml",
            "devices:\n"
            "  - name: r1\n"
            "    deviceType: EdgeRouter\n"
            "    host: \"en\\\"ab\\\\le7\"\n"
            "    enablePrivilege: true\n"
            "    privilegedPassword: \"en\\\"ab\\\\le7\"\n"
            "    session: {Name: r1-s, SessionType: TELNET, UserName: \"se\\\"c\\\\r\\u0001t\", "
            "Password: \"se\\\"c\\\\r\\u0001t\"}\n");
  const HostResult r = Run({"run", project, "--sequence", Write("sequence.yaml", kConnect), "--data-dir",
                            ExampleData(), "--log-level", "debug"});
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  ASSERT_TRUE(r.report.is_object()) << r.err;
  bool sawTraffic = false;
  for (const auto& line : r.report["log"]) {
    const std::string text = line["text"];
    sawTraffic = sawTraffic || text.find("UserName(string)=\"***\"") != std::string::npos;
    for (const char* leak : {"se\\\"c", "c\\\\r", "se\"c", "ab\\\\le7", "en\\\"ab", "en\"ab"})
      EXPECT_EQ(text.find(leak), std::string::npos) << text;
  }
  EXPECT_TRUE(sawTraffic) << r.reportText.substr(0, 2000);
}

TEST_F(HostTest, ControlCharactersOfAFileReachTheTerminalEscaped) {
  const std::string project = Write("project.yaml", std::string("devices:\n  - name: r1\n    deviceType: "
                                                                "\"Edge\\0Router\\e[31m\"\n"
                                                                "    session: {Name: r1-s}\n"));
  const HostResult r =
      Run({"run", project, "--sequence", Write("sequence.yaml", kConnect), "--data-dir", ExampleData()});
  EXPECT_NE(r.err.find("Edge\\x00Router\\x1b[31m"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\0'), std::string::npos);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
}

TEST_F(HostTest, OutputReportOrRecordingThatCannotBeWrittenFailsTheRun) {
  const std::string project = Write("project.yaml", Devices(1));
  const std::string sequence = Write("sequence.yaml", kConnect);
  const std::string data = ExampleData();
  struct Case {
    const char* label;
    std::vector<std::string> extra;
    const char* stdoutTo;
    const char* expected;
  } cases[] = {
      {"stdout",
       {"--report", Dir() + "/report.json"},
       "/dev/full",
       "the printed output could not be written"},
      {"report", {"--report", "/dev/full"}, "", "cannot write the report /dev/full"},
      {"recording", {"--record", "/dev/full"}, "", "the recording /dev/full is incomplete"},
  };
  for (const Case& c : cases) {
    SetStdout(c.stdoutTo);
    std::vector<std::string> args = {"run", project, "--sequence", sequence, "--data-dir", data};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const HostResult r = Run(args, false);
    EXPECT_NE(r.exitStatus, 0) << c.label << "\n" << r.err;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.label << "\n" << r.err;
  }
  SetStdout("");
}

// With the hard limit as low as the soft one the shell cannot raise it. Devices share one connection to the
// Device Vantor, so forty of them connect within 48 descriptors. Below that, down to where the shell cannot
// start the host at all, a connect that fails for want of descriptors (the shell's socket, or the embedded
// simulator's accept, which shares the shortage) names the limit on the step, and the report is written.
#if defined(__SANITIZE_ADDRESS__)  // gcc
#define EDC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)  // clang
#define EDC_ADDRESS_SANITIZER 1
#endif
#endif
TEST_F(HostTest, ConnectsOutOfDescriptorsSaySoAndTheReportIsWritten) {
#if defined(EDC_ADDRESS_SANITIZER)
  // The address sanitizer's runtime opens files of its own (the memory map for its checks) and, denied
  // them, reports valid objects as bad.
  GTEST_SKIP() << "needs the process to run out of descriptors, which the sanitizer runtime cannot";
#endif
  const std::string project = Write("project.yaml", Devices(40));
  const std::string sequence = Write("sequence.yaml", kConnect);
  vantor_sim::Simulator sim;
  sim.setKeepReceived(false);
  sim.start("127.0.0.1", 0);
  const auto run = [&](const std::string& vantor, int limit) {
    SetShellPrefix("ulimit -n " + std::to_string(limit) + " && ");
    HostResult r = Run({"run", project, "--sequence", sequence, "--data-dir", ExampleData(), "--vantor",
                        vantor, "--report", Dir() + "/report.json"},
                       false);
    std::filesystem::remove_all(Dir() + "/data");
    return r;
  };
  for (const std::string& vantor : {sim.endpoint(), std::string("embedded")}) {
    const HostResult plenty = run(vantor, 48);
    ASSERT_TRUE(plenty.report.is_object()) << vantor << "\n" << plenty.err.substr(0, 3000);
    EXPECT_EQ(plenty.report["steps"][0]["outcome"], "passed") << vantor << "\n"
                                                              << plenty.report["steps"][0]["errorText"];
    int failed = 0;
    for (int limit = 40; limit > 8; --limit) {
      const HostResult r = run(vantor, limit);
      if (!r.report.is_object()) break;  // the shell cannot start the host with so few
      const auto& step = r.report["steps"][0];
      if (step["outcome"] == "passed") continue;
      ++failed;
      EXPECT_EQ(r.exitStatus, 1) << vantor << " at " << limit << "\n" << r.err.substr(0, 3000);
      EXPECT_NE(step["errorText"].get<std::string>().find("Too many open files"), std::string::npos)
          << vantor << " at " << limit << "\n"
          << step["errorText"];
    }
    // The embedded simulator needs descriptors of its own, so its runs meet the limit before the shell does.
    if (vantor == "embedded") {
      EXPECT_GT(failed, 0);
    }
  }
  SetShellPrefix("");
}

// A soft limit below the hard one is raised at start, so the same project connects every device.
TEST_F(HostTest, SoftDescriptorLimitIsRaisedToTheHardOne) {
  const std::string project = Write("project.yaml", Devices(40));
  SetShellPrefix("ulimit -S -n 48 && ");
  const HostResult r =
      Run({"run", project, "--sequence", Write("sequence.yaml", kConnect), "--data-dir", ExampleData()});
  SetShellPrefix("");
  EXPECT_EQ(r.exitStatus, 0) << r.err.substr(0, 3000);
  ASSERT_TRUE(r.report.is_object());
  EXPECT_EQ(r.report["steps"][0]["outcome"], "passed");
}

}  // namespace
}  // namespace edc_host_test
