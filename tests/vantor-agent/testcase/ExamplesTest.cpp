// The worked examples of docs/test-cases.md run: the Linux host's on a real shell, the router's on a
// router-like command line (data/RouterCli/router.sh), both on a pseudo-terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ShellDevice.h"
#include "support/TempDir.h"

using namespace vantor_agent;
using testing::HasSubstr;
using testing::Not;

namespace {

// The trailing slash is needed: the tests append names such as "LinuxHost/connect.vxtc" straight
// to this string.
const std::string kData = std::string(EDC_SOURCE_DIR) + "/tests/vantor-agent/testcase/data/";

// Named by its file name, as the agent names a test case in its texts.
TestCase Example(const std::string& rel) {
  return TestCase::load(kData + rel, std::filesystem::path(rel).filename().string());
}

}  // namespace

// The docs show the files these tests run, as they are; every whole test case in them reads.
TEST(Examples, TheDocsShowTheTestedFiles) {
  // Stops at once when the docs read as empty, instead of failing again for each example below.
  const std::string docs = edc_test_support::ReadFile(std::string(EDC_SOURCE_DIR) + "/docs/test-cases.md");
  ASSERT_FALSE(docs.empty());
  int files = 0;
  for (const char* type : {"LinuxHost", "RouterCli"}) {
    // The iterator gives no fixed order, which does no harm here: each file is checked by itself
    // and only their number is kept.
    for (const auto& entry : std::filesystem::directory_iterator(kData + type)) {
      // The device script is the one kind of file left out. Anything else put into these two
      // folders has to appear in the docs as well.
      if (entry.path().extension() == ".sh") continue;
      SCOPED_TRACE(entry.path().string());
      // The whole file must occur in the docs in one piece, so a difference in indentation or a
      // line end is enough to fail.
      EXPECT_THAT(docs, HasSubstr(edc_test_support::ReadFile(entry.path().string())));
      ++files;
    }
  }
  // An exact count, so that a file lost from the folders is noticed too. Adding or removing an
  // example means changing this number.
  EXPECT_EQ(files, 19);
  int blocks = 0;
  // Walks the fenced blocks: the opening fence with its line end is 7 characters, so adding 7 puts
  // `at` on the first character of the block, and the next search goes on from there.
  for (std::size_t at = docs.find("```xml\n"); at != std::string::npos; at = docs.find("```xml\n", at)) {
    at += 7;
    // The length is the distance to the closing fence. Without one, find gives npos and substr
    // stops at the end of the docs.
    const std::string block = docs.substr(at, docs.find("```", at) - at);
    // Fragments, such as a lone step, are passed over. The tag is searched without its closing
    // bracket so that one with attributes counts too.
    if (block.find("<testCase") == std::string::npos) continue;
    SCOPED_TRACE(block);
    EXPECT_NO_THROW(TestCase::parse(block, "docs"));
    ++blocks;
  }
  // Only a lower bound, as the docs may gain examples; it keeps the test from passing when the
  // search matches no block.
  EXPECT_GE(blocks, 3);
}

using ExampleRun = ShellDevice;

TEST_F(ExampleRun, LinuxHost) {
  // Replaces the shell that SetUp started. Given a script, Start does not wait for a prompt, so
  // the first one is still to come when connect.vxtc runs.
  Start("exec /bin/sh -i");
  m_prompts = PromptSet::load(kData + "LinuxHost/common_ssh_LinuxHost.vxsp");
  Runner runner(*m_terminal, m_prompts);
  // A step with when="PrivilegedPassword" is skipped for an empty value.
  const Values values = {{"PrivilegedPassword", {""}}};

  const RunResult connect = runner.run(Example("LinuxHost/connect.vxtc"), values, {});
  ASSERT_TRUE(connect.ok) << connect.error;

  utsname names{};
  // The shell runs on the same machine as the test, so uname gives the expected columns whatever
  // the kernel is.
  ASSERT_EQ(uname(&names), 0);
  const RunResult version = runner.run(Example("LinuxHost/show_version.vxtc"), values, {});
  ASSERT_TRUE(version.ok) << version.error;
  EXPECT_EQ(version.columns, (std::vector<std::string>{names.sysname, names.release}));

  const RunResult ports = runner.run(Example("LinuxHost/get_ports.vxtc"), values, {});
  ASSERT_TRUE(ports.ok) << ports.error;
  ASSERT_FALSE(ports.ports.empty());
  // Linux lists the loopback interface first and gives its operational state as unknown even while
  // it is up.
  EXPECT_EQ(ports.ports[0].name, "lo");
  EXPECT_EQ(ports.ports[0].status, "UNKNOWN");

  const RunResult stats = runner.run(Example("LinuxHost/port_stats.vxtc"), values, {});
  ASSERT_TRUE(stats.ok) << stats.error;
  // A wrong count does not end the test, so the loop below is bounded by both lists. Only names
  // are compared, position by position, because the counts themselves keep moving.
  EXPECT_EQ(stats.counters.size(), ports.ports.size());
  for (std::size_t i = 0; i < stats.counters.size() && i < ports.ports.size(); ++i) {
    EXPECT_EQ(stats.counters[i].port, ports.ports[i].name);
  }

  const RunResult disconnect = runner.run(Example("LinuxHost/disconnect.vxtc"), values, {});
  EXPECT_TRUE(disconnect.ok) << disconnect.error;
}

TEST_F(ExampleRun, RouterCli) {
  // The quotes keep the space of the password inside one assignment; the login below has to send
  // the same text.
  const std::string router = "LOGIN_USER=lab LOGIN_PASSWORD='pa ss' ENABLE_SECRET=en-able exec /bin/sh " +
                             kData + "RouterCli/router.sh";
  const PromptSet prompts = PromptSet::load(kData + "RouterCli/common_telnet_RouterCli.vxsp");
  struct Case {
    const char* file;
    Values values;
    std::string error;  // empty: the run succeeds
    std::vector<std::string> columns = {};
  };
  const Values privileged = {{"PrivilegedPassword", {"en-able"}}};
  const Values load = {{"IpAddr", {"198.18.0.1"}},
                       {"TftpPort", {"69"}},
                       {"SourceFileName", {"edge1.cfg"}},
                       {"ActiveImmediately", {"1"}}};
  Values missing = load;
  missing["SourceFileName"].text = "missing.cfg";
  missing["ActiveImmediately"].text = "0";
  const Values write = {
      {"IpAddr", {"198.18.0.1"}}, {"TftpPort", {"69"}}, {"FileNameToSave", {"edge1-saved.cfg"}}};
  // In order, on one router: each case finds it as the one before left it.
  const std::vector<Case> cases = {
      {"load_config.vxtc", load,
       "load_config.vxtc line 11: the device reported \"% Invalid input detected at '^' marker.\""},
      {"connect.vxtc",
       {{"PrivilegedPassword", {"wrong"}}},
       "connect.vxtc line 13: the device reported \"% Access denied\""},
      {"connect.vxtc", privileged, ""},
      {"show_version.vxtc", {}, "", {"15.2(4)M7", "3 weeks, 2 days, 4 hours"}},
      {"cpu_load.vxtc", {}, "", {"7", "1", "5", "4"}},
      {"load_config.vxtc", load, "", {"OK"}},
      {"load_config.vxtc", missing,
       "load_config.vxtc line 21: the device reported \"%Error opening tftp://198.18.0.1:69/missing.cfg (No "
       "such file or "
       "directory)\""},
      {"write_config.vxtc", write, "", {"1187"}},
      {"reset.vxtc", {}, ""},
  };
  Start(router);
  // Takes the lines of the login and of the runner alike, so the check at the end covers both. It
  // is declared before the runner, whose callback refers to it.
  std::vector<std::string> log;
  const RunResult login =
      Login(*m_terminal, "lab", "pa ss", prompts, {}, [&](const std::string& line) { log.push_back(line); });
  ASSERT_TRUE(login.ok) << login.error;
  Runner runner(*m_terminal, prompts, [&](const std::string& line) { log.push_back(line); });
  // The order carries meaning: load_config is refused before connect has succeeded, a wrong
  // password is denied, and after the right one the same load_config with the same values gives
  // OK. Moving a case changes what the later ones find.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const RunResult result = runner.run(Example(std::string("RouterCli/") + c.file), c.values, {});
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.columns, c.columns);
  }
  for (const std::string& line : log) {
    EXPECT_THAT(line, Not(HasSubstr("pa ss")));
    // This value was passed without a secret flag; the name PrivilegedPassword alone has to keep
    // it out of the log.
    EXPECT_THAT(line, Not(HasSubstr("en-able")));
  }
}

TEST_F(ExampleRun, RouterCliPorts) {
  // No ENABLE_SECRET is set and connect.vxtc is not run, so these test cases have to work straight
  // after the login.
  Start("LOGIN_USER=lab LOGIN_PASSWORD=pw exec /bin/sh " + kData + "RouterCli/router.sh");
  const PromptSet prompts = PromptSet::load(kData + "RouterCli/common_telnet_RouterCli.vxsp");
  ASSERT_TRUE(Login(*m_terminal, "lab", "pw", prompts, {}).ok);
  Runner runner(*m_terminal, prompts);

  const RunResult all = runner.run(Example("RouterCli/get_ports.vxtc"), {}, {});
  ASSERT_TRUE(all.ok) << all.error;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"GigabitEthernet0/0", "UP"}, {"GigabitEthernet0/1", "DOWN"}, {"GigabitEthernet0/2", "DOWN"}};
  ASSERT_EQ(all.ports.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(all.ports[i].name, expected[i].first);
    EXPECT_EQ(all.ports[i].status, expected[i].second);
  }

  const TestCase status = Example("RouterCli/port_status.vxtc");
  // Makes sure the test case refers to PortName at all; otherwise the single port below would not
  // be due to the value passed in.
  ASSERT_TRUE(status.names("PortName"));
  const RunResult one = runner.run(status, {{"PortName", {"GigabitEthernet0/2"}}}, {});
  ASSERT_TRUE(one.ok) << one.error;
  ASSERT_EQ(one.ports.size(), 1u);
  EXPECT_EQ(one.ports[0].name, "GigabitEthernet0/2");

  const RunResult stats = runner.run(Example("RouterCli/port_stats.vxtc"), {}, {});
  ASSERT_TRUE(stats.ok) << stats.error;
  ASSERT_EQ(stats.counters.size(), 3u);
  EXPECT_EQ(stats.counters[0].port, "GigabitEthernet0/0");
  // The two counts differ, so a mix-up of received and sent would show.
  EXPECT_EQ(stats.counters[0].rx, 123456);
  EXPECT_EQ(stats.counters[0].tx, 654321);

  const RunResult bye = runner.run(Example("RouterCli/disconnect.vxtc"), {}, {});
  EXPECT_TRUE(bye.ok) << bye.error;
}
