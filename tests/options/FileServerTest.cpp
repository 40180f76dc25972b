// The helper processes: the local address rule, RunCommand's bound, and the file-server controllers with the
// real ftpSrv.exe and tftpSrv.exe serving over loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "OptionsFixture.h"
#include "environment/EDCFileServer.h"
#include "environment/EDCFtpServer.h"
#include "environment/EDCTftpServer.h"
#include "frame/Logging.h"
#include "kelhost/ProcessExit.h"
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
      {{"10.0.0.5:0", "10.0.0.11:0"}, "0.0.0.0", "10.0.0.11"},  // the last part is "11", not "1"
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

TEST_F(RunCommandTest, AProgramStillRunningAtTheBoundIsTerminatedWithWhatItStarted) {
  CreateProject();
  const std::string commandLine = "sh -c \"" + UniqueSleep() + "; echo done\"";
  EXPECT_FALSE(options->RunCommand(commandLine));
  EXPECT_TRUE(log.Contains("Command " + commandLine + " still running after timeout; terminating it now.",
                           kContentLoggerName));
  EXPECT_TRUE(support::NoProcessLeftMentioning(UniqueSleep()));
}

// A controller of a program of the test's choosing, with a stop block of its own.
class CTestServer : public CEDCFileServer {
 public:
  explicit CTestServer(std::vector<std::string> arguments)
      : CEDCFileServer("CTestServer", "test", arguments.front(), "EdcTestStopBlock"),
        m_arguments(std::move(arguments)) {}
  ~CTestServer() override = default;

 private:
  std::vector<std::string> Arguments(const std::string&) const override { return m_arguments; }
  std::vector<std::string> m_arguments;
};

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

  void StartBoth() {
    EXPECT_GT(CEDCTftpServer::GetInstance().StartServer(), 0);
    EXPECT_GT(CEDCFtpServer::GetInstance().StartServer(), 0);
  }
  void StopBoth() {
    CEDCTftpServer::GetInstance().StopServer();
    CEDCFtpServer::GetInstance().StopServer();
  }
  void ExpectServing() {
    for (const char* protocol : {"tftp", "ftp"}) {
      SCOPED_TRACE(protocol);
      std::string fetched;
      const auto r = support::FetchOnceServing(env.address, protocol, "configs/startup.cfg", &fetched);
      EXPECT_TRUE(r.ok) << r.error;
      EXPECT_EQ(fetched, "hostname r1\nend\n");
    }
  }
  // Both ended when told, and took their blocks with them.
  void ExpectStopped() {
    EXPECT_FALSE(log.FindContaining("seconds after the stop request"));
    EXPECT_TRUE(support::NoProcessLeftMentioning(workspace));
    EXPECT_EQ(support::StopBlockValue(support::StopBlockName("QuorvelFtpMapFile")), std::nullopt);
    EXPECT_EQ(support::StopBlockValue(support::StopBlockName("QuorvelTftpMapFile")), std::nullopt);
  }

  support::FileServerEnvironment env;
  std::string workspace;
  std::string startup;
};

TEST_F(FileServerTest, ServersServeTheWorkspaceStopThroughTheBlockAndServeAgainOnTheNextStart) {
  StartBoth();
  EXPECT_TRUE(log.Contains(
      "[CEDCFtpServer::CreateProcess] ftp server start command: ftpSrv.exe \"" + workspace + "\"",
      kContentLoggerName));
  EXPECT_TRUE(log.Contains(
      "[CEDCTftpServer::CreateProcess] tftp server start command: tftpSrv.exe -v \"" + workspace + "/\"",
      kContentLoggerName));
  EXPECT_EQ(support::StopBlockValue(support::StopBlockName("QuorvelFtpMapFile")), -1);
  ExpectServing();

  // Both serve writes into the workspace too.
  EXPECT_TRUE(support::Transfer(env.address, "tftp", "configs/by-tftp.cfg", nullptr, std::string("t\n")).ok);
  EXPECT_TRUE(support::Transfer(env.address, "ftp", "configs/by-ftp.cfg", nullptr, std::string("f\n")).ok);
  EXPECT_EQ(support::ReadFile(workspace + "/configs/by-tftp.cfg"), "t\n");
  EXPECT_EQ(support::ReadFile(workspace + "/configs/by-ftp.cfg"), "f\n");

  StopBoth();
  ExpectStopped();

  // The next start makes a fresh block holding -1, or the servers would end at once.
  log.Clear();
  StartBoth();
  EXPECT_EQ(support::StopBlockValue(support::StopBlockName("QuorvelTftpMapFile")), -1);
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

// Whoever reaches the servers while a run has them up may store configuration files, and nothing that the
// plug-in, its interpreter or the library reads; each refusal is a Warn line naming the file and the peer.
TEST_F(FileServerTest, WritesIntoTheLibraryAreRefusedAndLogged) {
  const char* library[] = {"EDCScript/Vexor/vexor/vexor.tcl", "Quorvel/test_cases/CommandAliasConfig.xml",
                           "Quorvel/test_cases/Router/CommandMap.xml",
                           "Quorvel/session_profiles/common_ssh_.vxsp", "edcconfig.ini"};
  for (const char* file : library)
    data.Write("common data/Templates/ExternalDevice/" + std::string(file), "ours\n");
  const auto before = support::TreeContents(workspace);
  StartBoth();
  ExpectServing();
  for (const char* protocol : {"tftp", "ftp"}) {
    std::vector<std::string> files(std::begin(library), std::end(library));
    files.push_back("Quorvel/test_cases/Router/new.vxtc");  // a new file there is refused too
    for (const std::string& file : files) {
      SCOPED_TRACE(std::string(protocol) + " " + file);
      const auto r =
          support::Transfer(env.address, protocol, file, nullptr, std::string("package require x\n"));
      EXPECT_FALSE(r.ok);
    }
  }
  StopBoth();
  EXPECT_EQ(support::TreeContents(workspace), before);
  for (const std::string program : {"tftpSrv.exe", "ftpSrv.exe"}) {
    SCOPED_TRACE(program);
    const auto line = log.FindContaining(program + ": refused ");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->level, LogLevel::Warn);
    EXPECT_NE(line->text.find("EDCScript/Vexor/vexor/vexor.tcl from 127.0.0.1:"), std::string::npos)
        << line->text;
  }
  ExpectStopped();
}

TEST_F(FileServerTest, AServerThatIgnoresTheBlockIsTerminatedAtTheBound) {
  CTestServer server({"sh", "-c", "trap '' TERM; " + UniqueSleep()});
  const int pid = server.StartServer();
  ASSERT_GT(pid, 0);
  server.StopServer();
  EXPECT_TRUE(log.Contains(
      "[CTestServer::StopServer] sh still running 10 seconds after the stop request; terminating it now.",
      kContentLoggerName));
  EXPECT_NE(::kill(pid, 0), 0);  // gone and collected, with what it started
  EXPECT_TRUE(support::NoProcessLeftMentioning(UniqueSleep()));
  EXPECT_EQ(server.StateValue(), 0);
}

TEST_F(FileServerTest, StopWithoutAStartReturnsAtOnceAndAFailedStartIsAnError) {
  CTestServer never({"true"});
  never.StopServer();
  EXPECT_FALSE(log.FindContaining("StopServer"));

  CTestServer missing({"edc-no-such-server", workspace});
  EXPECT_EQ(missing.StartServer(), -1);
  const auto line = log.Find("[CTestServer::CreateProcess] Create process to run edc-no-such-server failed.");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->logger, kUserLoggerName);
  EXPECT_EQ(line->level, LogLevel::Error);
  missing.StopServer();  // nothing to wait for
  EXPECT_FALSE(log.FindContaining("StopServer"));
}

// A dead process's id: a child that was started and collected.
pid_t DeadProcessId() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

// Makes /dev/shm/NAME holding `value`, owned by `uid`; false when it cannot.
bool MakeBlock(const std::string& name, int32_t value, uid_t uid = ::geteuid()) {
  const std::string path = "/dev/shm/" + name;
  const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
  if (fd < 0) return false;
  const bool written = ::write(fd, &value, sizeof value) == sizeof value;
  const bool owned = uid == ::geteuid() || ::fchown(fd, uid, uid) == 0;
  ::close(fd);
  return written && owned;
}

TEST_F(FileServerTest, TheServerGetsTheFolderAsOneArgumentAndLearnsItsBlockFromItsStart) {
  // Every character that a command line would split or unquote.
  const std::string folder = data.MakeDir("a \"quoted\" 'single' back\\slash  two blanks");
  const std::string out = data.Path("seen");
  CTestServer server(
      {"sh", "-c",
       "printf '%s|%s|%s' \"$1\" \"$EDC_STOP_BLOCK\" \"$(cat /dev/shm/$EDC_STOP_BLOCK | od -An -td4 "
       "| tr -d ' ')\" > \"$2.part\" && mv \"$2.part\" \"$2\"",
       "sh", folder, out});
  ASSERT_GT(server.StartServer(), 0);
  EXPECT_TRUE(support::WaitUntil([&] { return std::filesystem::exists(out); }));
  server.StopServer();
  EXPECT_EQ(support::ReadFile(out), folder + "|" + support::StopBlockName("EdcTestStopBlock") + "|-1");
  // The block went with the server.
  EXPECT_EQ(support::StopBlockValue(support::StopBlockName("EdcTestStopBlock")), std::nullopt);
}

TEST_F(FileServerTest, TheServersStderrLinesReachTheLogAtTheirLevel) {
  CTestServer server({"sh", "-c",
                      "echo 'sh: refused write of EDCScript/x.tcl from 127.0.0.1:4000: read-only' >&2; "
                      "echo 'sh: sent configs/a.cfg to 127.0.0.1:4001, 3 bytes' >&2; "
                      "printf 'sh: cannot listen on 127.0.0.1:69: Permission denied' >&2"});
  ASSERT_GT(server.StartServer(), 0);
  server.StopServer();
  struct Case {
    std::string text;
    std::string logger;
    LogLevel level;
  };
  const Case cases[] = {
      {"sh: refused write of EDCScript/x.tcl from 127.0.0.1:4000: read-only", kContentLoggerName,
       LogLevel::Warn},
      {"sh: sent configs/a.cfg to 127.0.0.1:4001, 3 bytes", kContentLoggerName, LogLevel::Info},
      // the last line has no newline and is still told
      {"sh: cannot listen on 127.0.0.1:69: Permission denied", kUserLoggerName, LogLevel::Error},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto line = log.Find(c.text);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->logger, c.logger);
    EXPECT_EQ(line->level, c.level);
  }
}

TEST_F(FileServerTest, BlocksAreOwnerOnlyStaleOnesOfThisUserGoAndAnotherUsersAreNeverTouched) {
  const std::string mine = support::StopBlockName("EdcTestStopBlock");
  const std::string staleOfMine = support::StopBlockName("EdcTestStopBlock", DeadProcessId());
  ASSERT_TRUE(MakeBlock(staleOfMine, 0));
  const bool root = ::geteuid() == 0;
  const std::string othersStale = support::StopBlockName("EdcTestStopBlock", DeadProcessId());
  if (root) {
    ASSERT_TRUE(MakeBlock(othersStale, 0, 65534));
  }

  CTestServer server({"sleep", "0.1"});
  ASSERT_GT(server.StartServer(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(("/dev/shm/" + mine).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(support::StopBlockValue(staleOfMine), std::nullopt);  // recovered
  server.StopServer();
  if (!root) GTEST_SKIP() << "another user's blocks need root to make";
  EXPECT_EQ(support::StopBlockValue(othersStale), 0);  // not ours: left as it is
  ::unlink(("/dev/shm/" + othersStale).c_str());

  // Another user made our name first: nothing is started on it, and it is left as it was.
  ASSERT_TRUE(MakeBlock(mine, 0, 65534));
  EXPECT_EQ(server.StartServer(), -1);
  EXPECT_TRUE(log.Contains("[CTestServer::OpenMapFile] Cannot create the stop block /dev/shm/" + mine +
                               ": File exists (it belongs to another user); the test server is not started.",
                           kUserLoggerName));
  server.StopServer();
  EXPECT_EQ(support::StopBlockValue(mine), 0);
  ::unlink(("/dev/shm/" + mine).c_str());
}

TEST_F(FileServerTest, TheExitHandlersRemoveTheBlocksOfARunningServer) {
  CTestServer server({"sleep", "0.2"});
  ASSERT_GT(server.StartServer(), 0);
  ASSERT_EQ(support::StopBlockValue(support::StopBlockName("EdcTestStopBlock")), -1);
  kel::framework::CProcessExit::RunHandlers();
  EXPECT_EQ(support::StopBlockValue(support::StopBlockName("EdcTestStopBlock")), std::nullopt);
  server.StopServer();
  // The handler stays registered for the next block.
  ASSERT_GT(server.StartServer(), 0);
  kel::framework::CProcessExit::Register(&CEDCFileServer::RemoveProcessBlocks);
  kel::framework::CProcessExit::RunHandlers();
  EXPECT_EQ(support::StopBlockValue(support::StopBlockName("EdcTestStopBlock")), std::nullopt);
  server.StopServer();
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
