// The load and write configuration commands against the simulator, with the real file servers: the device
// side fetches or stores the file over loopback.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commands/ExternalDeviceLoadConfigCommand.h"
#include "commands/ExternalDeviceWriteConfigCommand.h"
#include "frame/Logging.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/Logger.h"
#include "kelhost/PassFailCommand.h"
#include "library/ExternalDeviceOption.h"
#include "support/FileServerEnvironment.h"
#include "support/SimulatorFixture.h"
#include "support/SourceLocation.h"

namespace edc_commands_test {
namespace {

using kel::configurator::CExternalDeviceLoadConfigCommand;
using kel::configurator::CExternalDeviceOption;
using kel::configurator::CExternalDeviceSession;
using kel::configurator::CExternalDeviceWriteConfigCommand;
using kel::framework::CScriptable;
namespace support = edc_test_support;

// The file that the load tests move, 55 bytes long. Its size and hash are compared with what the
// simulator received, so a change of even one line ending would show.
constexpr const char kStartup[] = "! startup\nhostname r1\ninterface Gi0/1\n no shutdown\nend\n";

// Every line with the time it was written, for the pauses between a run's steps.
class TimedLog : public kel::framework::ILogSink {
 public:
  using Clock = std::chrono::steady_clock;
  // The sink adds itself to the logger factory here and removes itself in the destructor, so the
  // factory does not keep a pointer to a dead object.
  TimedLog() { kel::framework::BLLLoggerFactory::GetInstance()->AddSink(this); }
  ~TimedLog() override { kel::framework::BLLLoggerFactory::GetInstance()->RemoveSink(this); }
  void Write(const kel::framework::LogRecord& record) override {
    // Lines may come from several threads, such as the command's and the reply's, so the list is
    // guarded here and in Last.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.emplace_back(record.text, Clock::now());
  }
  // When the last line holding `part` was written.
  std::optional<Clock::time_point> Last(const std::string& part) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Searched from the end, because a test with several runs logs the same text once per run and
    // wants the latest.
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it)
      if (it->first.find(part) != std::string::npos) return it->second;
    return std::nullopt;
  }

 private:
  // Mutable, since Last is const and still has to lock.
  mutable std::mutex m_mutex;
  std::vector<std::pair<std::string, Clock::time_point>> m_lines;
};

// The content logger at Debug for a test (the servers' stop lines), then as it was.
class ContentAtDebug {
 public:
  ContentAtDebug()
      : m_logger(kel::framework::BLLLoggerFactory::GetInstance()->GetLogger(
            kel::configurator::kContentLoggerName)),
        m_level(m_logger->GetLevel()) {
    m_logger->SetLevel(kel::framework::LogLevel::Debug);
  }
  ~ContentAtDebug() { m_logger->SetLevel(m_level); }

 private:
  // Must stay declared before m_level, whose initial value is read through this pointer; members
  // are initialised in the order of declaration.
  kel::framework::BLLLogger* m_logger;
  kel::framework::LogLevel m_level;
};

// Fixture with the simulator, real file servers and a workspace holding one configuration file.
// Tests build commands with Load and Write, run them, then compare three records: the requests the
// simulator received, the transfers it made, and the log lines of the servers.
class FileServerCommandsTest : public support::SimulatorFixture {
 protected:
  void SetUp() override {
    MakeRoot();
    WriteType("Router", {{"LOAD_CONFIG", "load.vxtc"}, {"WRITE_CONFIG", "write.vxtc"}});
    // This type has no entry for LOAD_CONFIG or WRITE_CONFIG; the test of an unmapped type depends
    // on that.
    WriteType("Bare", {{"RESET", "reset.vxtc"}});
    // Tells the simulator where the servers listen, since it plays the device that fetches and
    // stores the files.
    sim.setFileServers(env.address);
    StartProject();
    workspace = CExternalDeviceOption::GetWorkspace_TclStyle();
    std::filesystem::create_directories(workspace + "/configs");
    // Binary mode keeps the line ends as they are, so the hash matches on every platform. The
    // temporary stream closes at the end of the statement, so the file is complete before a
    // command reads it.
    std::ofstream(workspace + "/configs/startup.cfg", std::ios::binary) << kStartup;
  }

  // Makes a load command without running it. A null target gives handle 0, which the validation
  // test then replaces with the handle of its case. `file` is relative to the workspace.
  CExternalDeviceLoadConfigCommand* Load(CScriptable* target, const std::string& file, uint32_t wait = 20) {
    auto* command = MakeCommand<CExternalDeviceLoadConfigCommand>();
    command->SetSession(target != nullptr ? target->GetObjectHandle() : 0);
    command->SetSourceFileName(file);
    command->SetWaitTime(wait);
    return command;
  }
  CExternalDeviceWriteConfigCommand* Write(CScriptable* target, const std::string& file, uint32_t wait = 20) {
    auto* command = MakeCommand<CExternalDeviceWriteConfigCommand>();
    command->SetSession(target != nullptr ? target->GetObjectHandle() : 0);
    command->SetFileNameToSave(file);
    command->SetWaitTime(wait);
    return command;
  }

  // The members both requests carry: the session, the type's test case, the host's address and the wait.
  void ExpectCommonMembers(const lynrpc::Message& m, const CExternalDeviceSession* session,
                           const std::string& testCase) const {
    EXPECT_EQ(m.get_member_uint32(1, "SessionId"), session->GetObjectHandle());
    EXPECT_EQ(m.get_member_string(1, "TestCaseFile"), TypeFolder("Router") + "/" + testCase);
    EXPECT_EQ(m.get_member_string(1, "IpAddr"), CExternalDeviceOption::GetLocaHostIPAddress());
    // The default `wait` of Load and Write. A test that passes another value cannot use this
    // helper.
    EXPECT_EQ(m.get_member_uint16(1, "WaitTime"), 20);
  }

  // The servers started, in the order of their start lines.
  std::vector<std::string> ServerStarts() const {
    // Start lines are recognised by their beginning, since the rest is the command line and
    // differs from run to run. A single run gives two entries, so two runs give four.
    std::vector<std::string> order;
    for (const auto& r : log.Records()) {
      if (r.text.rfind("[CEDCTftpServer::CreateProcess] tftp server start command: ", 0) == 0)
        order.push_back("tftp");
      if (r.text.rfind("[CEDCFtpServer::CreateProcess] ftp server start command: ", 0) == 0)
        order.push_back("ftp");
    }
    return order;
  }

  // No server of this test is left running, and none was cut off at the bound.
  void ExpectServersDown() const {
    EXPECT_TRUE(support::NoProcessLeftMentioning(workspace));
    EXPECT_FALSE(log.FindContaining("seconds after the stop request"));
  }

  support::FileServerEnvironment env;
  kel::framework::CLogRecorder log;
  std::string workspace;
};

TEST_F(FileServerCommandsTest, ValidationChecksTheFileFirstThenTheSessionHandle) {
  CExternalDeviceSession* session = AddSession("Router");
  CScriptable* device = session->GetParent();
  struct Case {
    bool load;
    std::string file;
    kel::framework::StcHandle handle;
    std::string error;  // after "<name> :"
    bool sessionBeingDeleted = false;
  };
  // The first case has an empty file name and a zero handle together, and expects just the file's
  // error; this is what proves the order of the checks. A handle that finds no object, 12345, gets
  // the same text as 0. The device and the project do exist but are not sessions, so they get the
  // other text.
  const Case cases[] = {
      {true, "", 0, " The source file name shouldn't be empty."},
      {false, "", session->GetObjectHandle(),
       " The destination file to write the configuration to shouldn't be empty."},
      {true, "configs/startup.cfg", 0, " The handle shouldn't be empty."},
      {false, "saved.cfg", 12345, " The handle shouldn't be empty."},
      {true, "configs/startup.cfg", device->GetObjectHandle(), " The Session handle is invalid."},
      {false, "saved.cfg", project->GetObjectHandle(), " The Session handle is invalid."},
      {true, "configs/startup.cfg", session->GetObjectHandle(), " The Session handle is invalid.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    kel::framework::CCommand* command = nullptr;
    if (c.load) {
      auto* load = Load(nullptr, c.file);
      load->SetSession(c.handle);
      command = load;
    } else {
      auto* write = Write(nullptr, c.file);
      write->SetSession(c.handle);
      command = write;
    }
    // The state is saved, changed for the one Execute call and put back, so the later cases and
    // the tear-down see the session as it was.
    const auto state = session->GetObjectState();
    if (c.sessionBeingDeleted) session->SetObjectState(kel::framework::STATE_DELETED);
    EXPECT_FALSE(command->Execute());
    session->SetObjectState(state);
    const auto& errors = command->GetValidationContext().GetErrors();
    // Exactly one error, even where two inputs are wrong: the checks end at the first one that
    // fails.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, command->GetName() + " :" + c.error);
    // The location names the line that reports the error.
    EXPECT_NE(support::SourceLineAt(errors[0].location).find("AddValidationError"), std::string::npos)
        << errors[0].location << ": " << support::SourceLineAt(errors[0].location);
  }
  EXPECT_TRUE(sim.received("Dut_1.LoadConfig").empty());
  EXPECT_TRUE(sim.received("Dut_1.WriteConfig").empty());
  // Validation comes before the run, so a rejected command does not even start the servers.
  EXPECT_FALSE(log.FindContaining("server start command"));
}

TEST_F(FileServerCommandsTest, NewCommandsWait180Seconds) {
  EXPECT_EQ(MakeCommand<CExternalDeviceLoadConfigCommand>()->GetWaitTime(), 180u);
  EXPECT_EQ(MakeCommand<CExternalDeviceWriteConfigCommand>()->GetWaitTime(), 180u);
}

// Follows one load from end to end: the request's members, the transfer it caused, and the
// servers' start and stop.
TEST_F(FileServerCommandsTest, ALoadMovesTheFileByteForByte) {
  CExternalDeviceSession* session = AddSession("Router");
  ASSERT_TRUE(session->Connect());
  auto* load = Load(session, "configs/startup.cfg");
  load->SetActiveImmediately(true);
  load->Execute();
  EXPECT_TRUE(load->IsPassed()) << load->GetErrorText();
  EXPECT_EQ(load->GetPassFailState(), 1);
  EXPECT_EQ(load->GetStatus(), "Command Successful");

  const auto requests = sim.received("Dut_1.LoadConfig");
  ASSERT_EQ(requests.size(), 1u);
  const lynrpc::Message& m = requests[0].message;
  ExpectCommonMembers(m, session, "load.vxtc");
  EXPECT_EQ(m.get_member_uint8(1, "SourceFrom"), 0);
  // The name is sent as it was given, relative to the workspace, and not turned into a full path;
  // the device asks the file server for that name.
  EXPECT_EQ(m.get_member_string(1, "SourceFileName"), "configs/startup.cfg");
  EXPECT_TRUE(m.get_member_bool(1, "ActiveImmediately"));

  const auto moved = sim.transfers();
  // Asserted before moved[0] is read, since an empty list would make the index invalid.
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(moved[0].ok) << moved[0].error;
  EXPECT_EQ(moved[0].direction, "download");
  EXPECT_EQ(moved[0].protocol, "tftp");
  // The size is that of the text without its closing null character, 55 bytes, because std::string
  // stops there.
  EXPECT_EQ(moved[0].size, std::string(kStartup).size());
  EXPECT_EQ(moved[0].sha256, vantor_sim::sha256Hex(kStartup));
  // One tftp and one ftp entry, in this order: a run starts both servers, though the file travels
  // over just one of them.
  EXPECT_EQ(ServerStarts(), (std::vector<std::string>{"tftp", "ftp"}));
  ExpectServersDown();
}

TEST_F(FileServerCommandsTest, AWriteSavesTheDevicesConfigurationIntoTheWorkspace) {
  CExternalDeviceSession* session = AddSession("Router");
  ASSERT_TRUE(session->Connect());
  auto* write = Write(session, "configs/r1-saved.cfg");
  write->Execute();
  EXPECT_TRUE(write->IsPassed()) << write->GetErrorText();
  EXPECT_EQ(write->GetStatus(), "Command Successful");

  const auto requests = sim.received("Dut_1.WriteConfig");
  ASSERT_EQ(requests.size(), 1u);
  const lynrpc::Message& m = requests[0].message;
  ExpectCommonMembers(m, session, "write.vxtc");
  EXPECT_EQ(m.get_member_uint8(1, "DestLocation"), 0);
  EXPECT_EQ(m.get_member_string(1, "FileNameToSave"), "configs/r1-saved.cfg");

  // Read back from the disk after the run, so the size and hash below compare what the simulator
  // sent with what really reached the workspace.
  const std::string saved = support::ReadFile(workspace + "/configs/r1-saved.cfg");
  const auto moved = sim.transfers();
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(moved[0].ok) << moved[0].error;
  EXPECT_EQ(moved[0].direction, "upload");
  EXPECT_EQ(moved[0].size, saved.size());
  EXPECT_EQ(moved[0].sha256, vantor_sim::sha256Hex(saved));
  // The saved text starts with the handle of the session, which shows that the content was made
  // for this session and is not a copy of a file that lay there before.
  EXPECT_EQ(saved.rfind("! configuration of session " + std::to_string(session->GetObjectHandle()), 0), 0u)
      << saved;
  EXPECT_EQ(ServerStarts(), (std::vector<std::string>{"tftp", "ftp"}));
  ExpectServersDown();
}

// The servers get a second to come up before the request goes out, and a second to go down before the run
// ends. Both are sleeps, which never end early, so the test checks lower bounds only: from the last start
// line to the request's arrival at the simulator, and from the last stop line to the end of the run.
TEST_F(FileServerCommandsTest, TheServersGetASecondToComeUpAndASecondToGoDown) {
  // Lives until the end of the test, so the stop lines of both rounds are logged; without them
  // `stopped` below would have no value.
  ContentAtDebug debug;
  TimedLog timed;
  CExternalDeviceSession* session = AddSession("Router");
  ASSERT_TRUE(session->Connect());
  // The cast drops fractions, so 999.9 ms counts as 999 and fails the bound of 1000: rounding
  // cannot turn a short pause into a pass.
  auto ms = [](TimedLog::Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  for (const bool load : {true, false}) {
    SCOPED_TRACE(load ? "load" : "write");
    // The simulator keeps requests across rounds; clearing them makes the count of one below hold
    // for each round.
    sim.clearReceived();
    kel::framework::CPassFailCommand* command = nullptr;
    if (load) {
      command = Load(session, "configs/startup.cfg");
    } else {
      command = Write(session, "configs/settled.cfg");
    }
    command->Execute();
    // Taken straight after Execute. Time spent in the checks below would otherwise be added to the
    // pause and could hide one that is too short.
    const TimedLog::Clock::time_point ended = TimedLog::Clock::now();
    EXPECT_TRUE(command->IsPassed()) << command->GetErrorText();
    const auto requests = sim.received(load ? "Dut_1.LoadConfig" : "Dut_1.WriteConfig");
    ASSERT_EQ(requests.size(), 1u);
    // The text leaves out the protocol, so it matches both servers' lines, and Last picks the
    // later of the two. The pause is thus measured from the moment both servers had been started.
    const auto started = timed.Last(" server start command: ");
    const auto stopped = timed.Last(" server stopped.");
    ASSERT_TRUE(started.has_value() && stopped.has_value());
    EXPECT_GE(ms(requests[0].arrivedAt - *started), 1000);
    EXPECT_GE(ms(ended - *stopped), 1000);
  }
  ExpectServersDown();
}

TEST_F(FileServerCommandsTest, AScenarioCanSendTheFilesOverFtp) {
  // The pattern covers LoadConfig and WriteConfig with one rule, so both directions are tested
  // over FTP.
  sim.loadScenarioText("rules:\n  - {request: \"Dut_1.*Config\", transfer: ftp}\n");
  CExternalDeviceSession* session = AddSession("Router");
  ASSERT_TRUE(session->Connect());
  auto* load = Load(session, "configs/startup.cfg");
  load->Execute();
  EXPECT_TRUE(load->IsPassed()) << load->GetErrorText();
  auto* write = Write(session, "configs/new/r1-by-ftp.cfg");  // FTP makes the folder
  write->Execute();
  EXPECT_TRUE(write->IsPassed()) << write->GetErrorText();

  const auto moved = sim.transfers();
  // The commands ran one after the other, so entry 0 is the load and entry 1 the write.
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved[0].protocol, "ftp");
  EXPECT_EQ(moved[0].sha256, vantor_sim::sha256Hex(kStartup));
  EXPECT_EQ(moved[1].sha256,
            vantor_sim::sha256Hex(support::ReadFile(workspace + "/configs/new/r1-by-ftp.cfg")));
  ExpectServersDown();
}

// Three kinds of failure run on one session: a refusal, a failed transfer and a missing reply.
// Servers must be down after the last of them, whatever the reason was.
TEST_F(FileServerCommandsTest, FailuresNameTheSessionAndLeaveNoServerRunning) {
  // The third line applies to a session called "slow", a name the session does not have yet. The
  // load of the missing file is therefore answered normally, and the rule takes effect after the
  // renaming further down.
  sim.loadScenarioText(
      "rules:\n"
      "  - {request: Dut_1.WriteConfig, Return: false, ErrorInfo: \"flash full\"}\n"
      "  - {request: Dut_1.LoadConfig, testCase: \"*/load.vxtc\", session: slow, noReply: true}\n");
  CExternalDeviceSession* session = AddSession("Router");
  ASSERT_TRUE(session->Connect());
  const std::string name = session->GetName();

  auto* write = Write(session, "configs/never.cfg");
  write->Execute();
  EXPECT_TRUE(write->IsFailed());
  EXPECT_EQ(write->GetPassFailState(), 2);
  EXPECT_EQ(write->GetErrorText(), " Session " + name + " got error:flash full");
  // The refusal came without a transfer, so no empty or partial file may be left in the workspace.
  EXPECT_FALSE(std::filesystem::exists(workspace + "/configs/never.cfg"));

  // A file the servers do not have: the device's transfer fails, and so does the reply.
  auto* missing = Load(session, "configs/missing.cfg");
  missing->Execute();
  EXPECT_TRUE(missing->IsFailed());
  // Compares the beginning of the text, up to "failed"; what follows is the transfer's own reason
  // and is not fixed here. The address in it is the tftp server's, with the port the environment
  // chose.
  EXPECT_EQ(
      missing->GetErrorText().rfind(" Session " + name + " got error:download of tftp://127.0.0.1:" +
                                        std::to_string(env.address.tftpPort) + "/configs/missing.cfg failed",
                                    0),
      0u)
      << missing->GetErrorText();

  // From here on the silent rule matches. `name` was copied earlier, so the checks above still
  // used the former name.
  session->SetName("slow");
  // A wait of 1 s instead of 20 keeps the test short, as the reply will not come.
  auto* silent = Load(session, "configs/startup.cfg", 1);
  silent->Execute();
  EXPECT_TRUE(silent->IsFailed());
  EXPECT_EQ(silent->GetErrorText(), " time out");
  ExpectServersDown();
}

// The session is not connected, because the failure comes before any request is sent. The start
// lines in the log show that the test case is looked up after the servers are up, so this way out
// has to stop them as well.
TEST_F(FileServerCommandsTest, AnUnmappedTypeFailsAfterTheServersWentUpAndDown) {
  CExternalDeviceSession* session = AddSession("Bare");
  auto* load = Load(session, "configs/startup.cfg");
  load->Execute();
  EXPECT_TRUE(load->IsFailed());
  const std::string text =
      "There's no corresponding test case file for LOAD_CONFIG command on external device type Bare";
  // Status and error text are the same here, without the " Session ... got error:" beginning that
  // a failure reported by a reply gets.
  EXPECT_EQ(load->GetStatus(), text);
  EXPECT_EQ(load->GetErrorText(), text);
  EXPECT_TRUE(log.FindContaining("[CEDCTftpServer::CreateProcess] tftp server start command: "));
  EXPECT_TRUE(log.FindContaining("[CEDCFtpServer::CreateProcess] ftp server start command: "));
  EXPECT_TRUE(sim.received("Dut_1.LoadConfig").empty());
  ExpectServersDown();

  auto* write = Write(session, "x.cfg");
  write->Execute();
  EXPECT_EQ(write->GetErrorText(),
            "There's no corresponding test case file for WRITE_CONFIG command on external device type Bare");
}

// Runs a load and a write from two threads. Both need the same pair of servers, so one run must
// wait until the other has stopped them.
TEST_F(FileServerCommandsTest, TwoRunsAtOnceTakeTurnsOnTheServers) {
  // Holding back the load's reply by 300 ms makes its run longer, which gives the other thread
  // time to reach Execute while the servers are in use.
  sim.loadScenarioText("rules:\n  - {request: Dut_1.LoadConfig, delayMs: 300}\n");
  auto* content =
      kel::framework::BLLLoggerFactory::GetInstance()->GetLogger(kel::configurator::kContentLoggerName);
  const kel::framework::LogLevel level = content->GetLevel();
  // The stop lines are written at Debug; below that level the recorder would see the starts alone
  // and the order could not be checked.
  content->SetLevel(kel::framework::LogLevel::Debug);
  CExternalDeviceSession* first = AddSession("Router");
  CExternalDeviceSession* second = AddSession("Router");
  ASSERT_TRUE(first->Connect() && second->Connect());
  auto* a = Load(first, "configs/startup.cfg");
  auto* b = Write(second, "configs/second.cfg");
  // The second thread takes the task hold itself, because commands run under it and a hold belongs
  // to the thread that took it.
  std::thread other([b] {
    kel::framework::CTaskHold taskHold;
    b->Execute();
  });
  a->Execute();
  {
    // The test's thread gives up its hold while it joins. The other thread needs the hold to
    // finish, so joining with it still held would block both for good. The inner braces end the
    // release before the commands are read again.
    kel::framework::CCtmReverseLock unhold;
    other.join();
  }
  EXPECT_TRUE(a->IsPassed()) << a->GetErrorText();
  EXPECT_TRUE(b->IsPassed()) << b->GetErrorText();
  content->SetLevel(level);
  // One run's servers start only after the other's stopped: starts and stops alternate.
  std::vector<std::string> order;
  for (const auto& r : log.Records()) {
    if (r.text.rfind("[CEDCTftpServer::CreateProcess] tftp server start command:", 0) == 0)
      order.push_back("start");
    // Just the tftp server is counted, which gives one start and one stop per run. Overlapping
    // runs would show two starts in a row.
    if (r.text == "[CEDCTftpServer::StopServer] tftp server stopped.") order.push_back("stop");
  }
  EXPECT_EQ(order, (std::vector<std::string>{"start", "stop", "start", "stop"}));
  const auto moved = sim.transfers();
  // Either run may go first, so the transfers are checked for success and not for which of them is
  // the download.
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_TRUE(moved[0].ok && moved[1].ok) << moved[0].error << moved[1].error;
  ExpectServersDown();
}

}  // namespace
}  // namespace edc_commands_test
