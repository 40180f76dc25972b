// The helper processes: the local address rule, RunCommand's bound, and the file-server controllers with the
// real ftpSrv.exe and tftpSrv.exe serving over loopback.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "OptionsFixture.h"
#include "frame/Logging.h"
#include "options/EDCFileServer.h"
#include "options/EDCFtpServer.h"
#include "options/EDCTftpServer.h"
#include "support/FileServerEnvironment.h"

namespace edc_test {
namespace {

using kel::configurator::CEDCFileServer;
using kel::configurator::CEDCFtpServer;
using kel::configurator::CEDCTftpServer;
using kel::configurator::CExternalDeviceOption;
using kel::configurator::kContentLoggerName;
using kel::configurator::kUserLoggerName;
using kel::framework::LogLevel;
namespace support = edc_test_support;

TEST(LocalAddressRule, ChoosesFromTheLastIPv4AddressThatIsNeitherLoopbackNorDotOne) {
  struct Case {
    std::vector<std::string> interfaces;
    std::string previous;
    std::string chosen;
  };
  const Case cases[] = {
      {{"127.0.0.1:0", "10.0.0.5:0", "192.168.1.1:0"}, "0.0.0.0", "10.0.0.5"},
      {{"127.0.0.1:0"}, "0.0.0.0", "0.0.0.0"},
      {{"127.0.0.1:0"}, "10.1.2.3", "10.1.2.3"},  // an earlier choice is kept
      {{}, "0.0.0.0", "0.0.0.0"},
      {{"10.0.0.1:0", "172.16.4.1:0"}, "0.0.0.0", "0.0.0.0"},
      {{"10.0.0.5:0", "10.0.0.6:0"}, "0.0.0.0", "10.0.0.6"},
      // IPv6 texts are passed over: cut at the first ":" they would give "fe80" or "" as the address.
      {{"10.0.0.5:0", "fe80::a00:27ff:fe4e:66a1%eth0:0"}, "0.0.0.0", "10.0.0.5"},
      {{"10.0.0.5:0", "[fe80::2]:0", "::1:0"}, "0.0.0.0", "10.0.0.5"},
      {{"::ffff:10.0.0.7:0"}, "0.0.0.0", "0.0.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.interfaces));
    EXPECT_EQ(CExternalDeviceOption::ChooseLocalAddress(c.interfaces, c.previous), c.chosen);
  }
}

TEST(LocalAddressRule, TheHostsAddressIsIPv4TextAndStable) {
  const std::string first = CExternalDeviceOption::GetLocaHostIPAddress();
  in_addr parsed{};
  // inet_pton returns 1 just for a well-formed dotted quad and 0 for text it can't parse, so an
  // empty or IPv6 result fails here.
  EXPECT_EQ(inet_pton(AF_INET, first.c_str(), &parsed), 1) << first;
  EXPECT_EQ(CExternalDeviceOption::GetLocaHostIPAddress(), first);
}

// OptionsFixture points PATH at /nonexistent, where neither sh nor sleep would be found. Members
// of a derived class are constructed after those of its base, so this value replaces the
// fixture's.
class RunCommandTest : public OptionsFixture {
 protected:
  ScopedEnv systemPath{"PATH", std::string("/usr/bin:/bin")};
};

// The return value tells whether the program was started and ended in time, not whether it
// succeeded: exit status 3 still gives true. Error 2 in the warnings is ENOENT.
TEST_F(RunCommandTest, EndedProgramsAreTrueWhateverTheirExitAndMissingOnesAreAWarning) {
  CreateProject();
  struct Case {
    std::string commandLine;
    bool result;
    std::string warning;
  };
  const Case cases[] = {
      {"true", true, ""},
      {"sh -c \"exit 3\"", true, ""},
      {"edc-no-such-program --flag", false,
       "Failed to start the command edc-no-such-program --flag; error: 2"},
      {"/nonexistent/tool", false, "Failed to start the command /nonexistent/tool; error: 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // Without this, a record left by an earlier row could satisfy or spoil the checks of the next
    // one.
    log.Clear();
    EXPECT_EQ(options->RunCommand(c.commandLine), c.result);
    if (c.warning.empty()) {
      EXPECT_FALSE(log.FindContaining(c.commandLine));
    } else {
      EXPECT_TRUE(log.Contains(c.warning, kContentLoggerName));
    }
  }
}

// A "sleep" the test can find again: the extra fraction makes its command line unique.
std::string UniqueSleep() { return "sleep 60 0.00" + std::to_string(::getpid()); }

// Reaching the bound makes RunCommand return false, like a failed start, so the log text is what
// tells the two apart.
TEST_F(RunCommandTest, AProgramStillRunningAtTheBoundIsTerminatedWithWhatItStarted) {
  CreateProject();
  // sleep adds its arguments up, so process id 1234 gives "sleep 60 0.001234", barely over a
  // minute. The echo after it keeps the shell from replacing itself with sleep, so a child process
  // exists that the termination has to reach as well.
  const std::string commandLine = "sh -c \"" + UniqueSleep() + "; echo done\"";
  EXPECT_FALSE(options->RunCommand(commandLine));
  EXPECT_TRUE(log.Contains("Command " + commandLine + " still running after timeout; terminating it now.",
                           kContentLoggerName));
  EXPECT_EQ(support::ProcessesMentioning(UniqueSleep()), 0);
}

// A controller of a program of the test's choosing, with a stop block of its own.
class CTestServer : public CEDCFileServer {
 public:
  // The first argument is the class name that appears in log prefixes such as
  // [CTestServer::StopServer], and the program is the name used in the messages. What gets run is
  // the command line, which CommandLine hands back.
  explicit CTestServer(std::string commandLine, std::string program)
      : CEDCFileServer("CTestServer", "test", std::move(program), "EdcTestStopBlock"),
        m_commandLine(std::move(commandLine)) {}
  ~CTestServer() override = default;

 private:
  // The argument is ignored, so the command is exactly the one given to the constructor.
  std::string CommandLine(const std::string&) const override { return m_commandLine; }
  std::string m_commandLine;
};

// The FTP and TFTP controllers are the shared objects that GetInstance returns, not members of the
// fixture. A test that starts them has to stop them before it ends, or the next one meets running
// servers and an armed stop block.
class FileServerTest : public OptionsFixture {
 protected:
  void SetUp() override {
    // The base must run first: it sets the common data path to the root of the temporary folder
    // and would overwrite the one set below.
    OptionsFixture::SetUp();
    // The workspace the servers are given has blanks in it.
    kel::framework::CKelSystem::SetApplicationCommonDataPath(data.Path("common data"));
    // Read after the path change, because the workspace is derived from the common data path.
    workspace = CExternalDeviceOption::GetWorkspace_TclStyle();
    ASSERT_EQ(workspace, data.Path("common data/Templates/ExternalDevice"));
    std::filesystem::create_directories(workspace + "/configs");
    // ExpectServing compares the fetched text with this content, so the two have to change
    // together.
    startup = data.Write("common data/Templates/ExternalDevice/configs/startup.cfg", "hostname r1\nend\n");
  }

  // StartServer returns the process id, or -1 when the process can't be created. EXPECT lets the
  // test go on after a failure and still reach StopBoth.
  void StartBoth() {
    EXPECT_GT(CEDCTftpServer::GetInstance().StartServer(), 0);
    EXPECT_GT(CEDCFtpServer::GetInstance().StartServer(), 0);
  }
  void StopBoth() {
    CEDCTftpServer::GetInstance().StopServer();
    CEDCFtpServer::GetInstance().StopServer();
  }
  // Both protocols ask for the same path relative to the workspace, so equal text also shows that
  // the folder name with its blank reached the program whole.
  void ExpectServing() {
    for (const char* protocol : {"tftp", "ftp"}) {
      SCOPED_TRACE(protocol);
      std::string fetched;
      const auto r = support::FetchOnceServing(env.address, protocol, "configs/startup.cfg", &fetched);
      EXPECT_TRUE(r.ok) << r.error;
      EXPECT_EQ(fetched, "hostname r1\nend\n");
    }
  }
  // The missing timeout text shows that the servers ended by themselves and weren't terminated at
  // the bound. Their command lines contain the workspace, which is how leftovers are found. A stop
  // block reads -1 while its server is to run and 0 once a stop was requested.
  void ExpectStopped() {
    EXPECT_FALSE(log.FindContaining("seconds after the stop request"));
    EXPECT_EQ(support::ProcessesMentioning(workspace), 0);
    EXPECT_EQ(support::ProcessesMentioning("/edc-tftp-"), 0);
    EXPECT_EQ(support::StopBlockValue("QuorvelFtpMapFile"), 0);
    EXPECT_EQ(support::StopBlockValue("QuorvelTftpMapFile"), 0);
  }

  support::FileServerEnvironment env;
  std::string workspace;
  std::string startup;
};

TEST_F(FileServerTest, ServersServeTheWorkspaceStopThroughTheBlockAndServeAgainOnTheNextStart) {
  StartBoth();
  // The quotes keep the blank in the workspace from splitting the argument. The TFTP command
  // carries a slash after the folder, the FTP one doesn't.
  EXPECT_TRUE(log.Contains(
      "[CEDCFtpServer::CreateProcess] ftp server start command: ftpSrv.exe \"" + workspace + "\"",
      kContentLoggerName));
  EXPECT_TRUE(log.Contains(
      "[CEDCTftpServer::CreateProcess] tftp server start command: tftpSrv.exe -v \"" + workspace + "/\"",
      kContentLoggerName));
  EXPECT_EQ(support::StopBlockValue("QuorvelFtpMapFile"), -1);
  ExpectServing();

  // Both serve writes into the workspace too.
  EXPECT_TRUE(support::Transfer(env.address, "tftp", "configs/by-tftp.cfg", nullptr, std::string("t\n")).ok);
  // A null fetch target together with a text makes Transfer an upload.
  EXPECT_TRUE(support::Transfer(env.address, "ftp", "configs/by-ftp.cfg", nullptr, std::string("f\n")).ok);
  EXPECT_EQ(support::ReadFile(workspace + "/configs/by-tftp.cfg"), "t\n");
  EXPECT_EQ(support::ReadFile(workspace + "/configs/by-ftp.cfg"), "f\n");

  StopBoth();
  ExpectStopped();

  // The block still holds the 0 of the stop; the next start arms it again, or the servers would end at once.
  log.Clear();
  StartBoth();
  EXPECT_EQ(support::StopBlockValue("QuorvelTftpMapFile"), -1);
  ExpectServing();
  StopBoth();
  ExpectStopped();
}

TEST_F(FileServerTest, NoServerEscapesTheWorkspace) {
  StartBoth();
  // The workspace lies three folders below the data root, as common data/Templates/ExternalDevice,
  // so ../../../outside.cfg names exactly this file.
  data.Write("outside.cfg", "secret\n");
  for (const char* protocol : {"tftp", "ftp"}) {
    SCOPED_TRACE(protocol);
    std::string fetched;
    // A successful fetch first shows that the server is up; otherwise a refused transfer below
    // would prove nothing.
    EXPECT_TRUE(support::FetchOnceServing(env.address, protocol, "configs/startup.cfg", &fetched).ok);
    fetched.clear();
    const auto r = support::Transfer(env.address, protocol, "../../../outside.cfg", &fetched);
    // Refusing the path and serving something else for it are both accepted; just the outside text
    // arriving fails.
    EXPECT_FALSE(r.ok && fetched == "secret\n") << r.url;
  }
  StopBoth();
  ExpectStopped();
}

TEST_F(FileServerTest, AServerThatIgnoresTheBlockIsTerminatedAtTheBound) {
  // The shell never looks at the stop block and ignores SIGTERM. An ignored signal stays ignored
  // in programs it starts, so sleep won't end on SIGTERM either.
  CTestServer server("sh -c \"trap '' TERM; " + UniqueSleep() + "\"", "sh");
  const int pid = server.StartServer();
  ASSERT_GT(pid, 0);
  server.StopServer();
  EXPECT_TRUE(log.Contains(
      "[CTestServer::StopServer] sh still running 10 seconds after the stop request; terminating it now.",
      kContentLoggerName));
  // Signal 0 delivers nothing and just asks whether the process exists. An ended child that nobody
  // has waited for would still count as existing.
  EXPECT_NE(::kill(pid, 0), 0);  // gone and collected, with what it started
  EXPECT_EQ(support::ProcessesMentioning(UniqueSleep()), 0);
  EXPECT_EQ(server.StateValue(), 0);
}

TEST_F(FileServerTest, StopWithoutAStartReturnsAtOnceAndAFailedStartIsAnError) {
  CTestServer never("true", "true");
  never.StopServer();
  // The timeout message carries the StopServer prefix, so its absence shows that no wait ran out.
  EXPECT_FALSE(log.FindContaining("StopServer"));

  CTestServer missing("edc-no-such-server \"" + workspace + "\"", "edc-no-such-server");
  EXPECT_EQ(missing.StartServer(), -1);
  const auto line = log.Find("[CTestServer::CreateProcess] Create process to run edc-no-such-server failed.");
  ASSERT_TRUE(line);
  // A server that can't be started is reported to the user's logger as an error, while
  // RunCommand's failures go to the content logger.
  EXPECT_EQ(line->logger, kUserLoggerName);
  EXPECT_EQ(line->level, LogLevel::Error);
  missing.StopServer();  // nothing to wait for
  EXPECT_FALSE(log.FindContaining("StopServer"));
}

// The programs themselves: a clear message and a non-zero exit when they cannot serve.
TEST_F(FileServerTest, ServerProgramsRefuseAMissingFolderAndATakenPort) {
  // TFTP runs over UDP, hence a datagram socket. It has to stay open through the loop, since the
  // row about the taken port depends on it.
  const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(env.address.tftpPort);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  struct Case {
    std::string commandLine;
    std::string message;
  };
  // popen hands the text to a shell, which is why the quotes keep folder names whole and the
  // leading EDC_FTP_LISTEN assignment sets a variable for that one command.
  const Case cases[] = {
      {"ftpSrv.exe \"" + data.Path("no such folder") + "\"",
       "ftpSrv.exe: the folder '" + data.Path("no such folder") + "' does not exist"},
      {"tftpSrv.exe -v \"" + data.Path("no such folder") + "/\"",
       "tftpSrv.exe: the folder '" + data.Path("no such folder") + "' does not exist"},
      {"tftpSrv.exe -v \"" + workspace + "/\"",
       "tftpSrv.exe: cannot listen on 127.0.0.1:" + std::to_string(env.address.tftpPort) +
           ": Address already in use"},
      {"EDC_FTP_LISTEN=nonsense ftpSrv.exe \"" + workspace + "\"",
       "ftpSrv.exe: EDC_FTP_LISTEN='nonsense' is not host:port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    // popen's pipe carries standard output alone, so standard error is merged into it.
    FILE* p = ::popen((c.commandLine + " 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    const int status = ::pclose(p);
    // The exit status has a meaning just when the process exited, so a death by signal fails here.
    // A program that isn't found also ends non-zero, but then the text comparison below fails.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    EXPECT_EQ(out, c.message + "\n");
  }
  ::close(taken);
}

}  // namespace
}  // namespace edc_test
