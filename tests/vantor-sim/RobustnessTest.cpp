// Bad input never harms the simulator: garbage peers, over-long frames, bad scenarios; and the program's
// options, start-up line and signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "TestClient.h"
#include "vantor_sim/Simulator.h"

namespace vantor_sim {
namespace {

using namespace test;

// One well-behaved client stays connected throughout and is asked again after each bad peer, which
// shows that a bad frame costs only its own connection.
TEST(RobustnessTest, BadPeersAreDisconnectedAndLoggedOthersGoOn) {
  Simulator sim;
  sim.start();
  TestClient good(sim.port());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* logged;  // start of the logged reason after "closed: "
  } cases[] = {
      {"over-long length", {0x7f, 0xff, 0xff, 0xff}, "bad frame: "},
      {"garbage body", {0, 0, 0, 4, 0xc1, 0xc1, 0xc1, 0xc1}, "bad frame: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The error list grows over the whole test, so each case checks for exactly one more entry
    // than before: 0 to 1, then 1 to 2.
    std::size_t before = sim.connectionErrors().size();
    TestClient bad(sim.port());
    bad.sendRaw(c.bytes);
    EXPECT_TRUE(bad.waitClosed());
    // The list is read as soon as the peer sees the close, so the simulator has to log the reason
    // before it closes the socket.
    auto errors = sim.connectionErrors();
    ASSERT_EQ(errors.size(), before + 1);
    EXPECT_NE(errors.back().find(std::string(" closed: ") + c.logged), std::string::npos) << errors.back();
    EXPECT_TRUE(good.request(sessionRequest("Dut_1.StartSession", 1)).message.get_member_bool(1, "Return"));
  }
  // A peer that vanishes mid-frame is no error at all.
  {
    TestClient half(sim.port());
    // The client is destroyed at the end of this block, which closes the socket with the frame
    // unfinished.
    half.sendRaw({0, 0, 0, 100, 1, 2});
  }
  EXPECT_TRUE(good.request(sessionRequest("Dut_1.StopSession", 1)).message.get_member_bool(1, "Return"));
  // Two entries, one for each bad case; the unfinished frame must add none.
  EXPECT_EQ(sim.connectionErrors().size(), 2u);
}

// Peers share the simulator's read buffer: a frame split over several reads, interleaved with other peers'
// frames, and a frame larger than one read, still arrive whole and apart.
TEST(RobustnessTest, FramesOfInterleavedPeersStayApart) {
  Simulator sim;
  sim.start();
  TestClient split(sim.port());
  TestClient other(sim.port());
  auto large = sessionRequest("Dut_1.StartSession", 1);
  large.add_member(1, "Padding", std::string(300 * 1024, 'p'));
  const auto frame = lynrpc::wire::encode_frame(FrameKind::Request, 7, large);
  const auto half = frame.begin() + static_cast<std::ptrdiff_t>(frame.size() / 2);

  split.sendRaw(std::vector<uint8_t>(frame.begin(), half));
  EXPECT_TRUE(other.request(sessionRequest("Dut_1.StartSession", 2)).message.get_member_bool(1, "Return"));
  split.sendRaw(std::vector<uint8_t>(half, frame.end()));
  auto reply = split.replyTo(7);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->message.get_member_bool(1, "Return"));
  EXPECT_TRUE(other.request(sessionRequest("Dut_1.StopSession", 2)).message.get_member_bool(1, "Return"));
  EXPECT_TRUE(sim.connectionErrors().empty());
}

TEST(RobustnessTest, BadScenarioIsRefusedAndTheOldOneKept) {
  Simulator sim;
  sim.loadScenarioText("rules:\n  - request: Dut_1.Reset\n    ErrorInfo: kept\n    Return: false\n");
  try {
    sim.loadScenarioText("rules:\n  - request: Dut_1.Reset\n    delayMs: [1]\n", "bad.yaml");
    ADD_FAILURE() << "no error";
  } catch (const ScenarioError& e) {
    EXPECT_EQ(std::string(e.what()),
              "bad.yaml:3:14: rules[0].delayMs: expected a non-negative integer, got a list");
  }
  sim.start();
  TestClient c(sim.port());
  auto r = c.request(testCaseRequest("Dut_1.Reset", 1, "/t/r.vxtc")).message;
  // The text comes from the first scenario, so the failed load must not have replaced or emptied
  // the rules.
  EXPECT_EQ(r.get_member_string(1, "ErrorInfo"), "kept");
}

TEST(RobustnessTest, StartStopAndRestart) {
  Simulator sim;
  sim.start();
  EXPECT_THROW(sim.start(), std::logic_error);
  {
    TestClient c(sim.port());
    connectSession(c, 1, "kept");
    c.request(requestPortStats(5, 20, 1, {2}));
    EXPECT_EQ(sim.subscriptionCount(), 1u);
    sim.stop();
    EXPECT_TRUE(c.waitClosed());
  }
  EXPECT_EQ(sim.port(), 0);
  EXPECT_EQ(sim.subscriptionCount(), 0u);
  sim.start();
  TestClient c(sim.port());
  EXPECT_TRUE(c.request(sessionRequest("Dut_1.StartSession", 1)).message.get_member_bool(1, "Return"));
  EXPECT_EQ(sim.sessions().at(0).name, "kept");

  Simulator busy;
  try {
    busy.start("127.0.0.1", sim.port());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "cannot listen on 127.0.0.1:" + std::to_string(sim.port()) + ": ", 0),
              0u)
        << e.what();
  }
}

// The program, run as a process.
struct ProgramRun {
  // Stays -1 unless the program ended by itself; death by a signal also gives -1.
  int status = -1;
  std::string out, err;
};

// Runs the built program with its output and errors caught in two pipes and waits for its end.
// With `stopAfterListening` it sends SIGTERM once the first output line is there; without it, the
// program must end by itself or this call never returns.
ProgramRun runProgram(const std::vector<std::string>& args, bool stopAfterListening = false) {
  const std::string exe = std::string(EDC_BINARY_DIR) + "/bin/vantor-sim";
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    // execv() wants non-const pointers and a null at the end. The pointers refer to `exe` and
    // `args`, which outlive the call.
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only if execv() failed. _exit() skips the exit handlers and the buffered output
    // copied from the test process, and 127 differs from the codes 0, 1 and 2 that the tests
    // expect.
    _exit(127);
  }
  // The parent must give up its write ends, or read() would never report the end of the output.
  close(out[1]);
  close(err[1]);
  ProgramRun r;
  auto readAll = [](int fd, std::string& into, bool untilNewline) {
    char buf[512];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) return;
      into.append(buf, static_cast<std::size_t>(n));
      if (untilNewline && into.find('\n') != std::string::npos) return;
    }
  };
  if (stopAfterListening) {
    // Waiting for the line ensures that the signal reaches a program that has already announced
    // itself. If it ended early, read() returns 0, and the pid is still valid because waitpid()
    // has not run yet.
    readAll(out[0], r.out, true);
    kill(pid, SIGTERM);
  }
  readAll(out[0], r.out, false);
  readAll(err[0], r.err, false);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(ProgramTest, BadOptionsExitWithTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "vantor-sim: --listen HOST:PORT is required\n"},
      {{"--listen", "localhost"}, "vantor-sim: \"localhost\" is not HOST:PORT\n"},
      {{"--listen", "127.0.0.1:70000"}, "vantor-sim: \"127.0.0.1:70000\" is not HOST:PORT\n"},
      {{"--listen", "127.0.0.1:0", "--bogus"}, "vantor-sim: unknown option \"--bogus\"\n"},
      {{"--listen", "127.0.0.1:0", "--scenario"}, "vantor-sim: --scenario needs a file\n"},
  };
  for (const Case& c : cases) {
    ProgramRun r = runProgram(c.args);
    EXPECT_EQ(r.status, 2);
    // The specific message must come first; the usage text may follow anywhere after it.
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("usage: vantor-sim --listen HOST:PORT"), std::string::npos);
  }
}

TEST(ProgramTest, BadScenarioFileStopsStartUpWithItsPosition) {
  const std::string path = testing::TempDir() + "vantor_sim_program_bad.yaml";
  {
    std::ofstream f(path);
    f << "rules:\n  - noReply: perhaps\n";
  }
  ProgramRun r = runProgram({"--listen", "127.0.0.1:0", "--scenario", path});
  std::remove(path.c_str());
  // A bad scenario exits with 1 and bad options with 2. Comparing the whole error text below also
  // shows that no usage text is printed here.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "vantor-sim: " + path + ":2:14: rules[0].noReply: expected true or false, got \"perhaps\"\n");
}

// The program names itself once, whatever part of it failed.
TEST(ProgramTest, AListenAddressInUseIsSaidWithOnePrefix) {
  Simulator busy;
  busy.start("127.0.0.1", 0);
  const std::string where = "127.0.0.1:" + std::to_string(busy.port());
  ProgramRun r = runProgram({"--listen", where});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "vantor-sim: cannot listen on " + where + ": bind: Address already in use\n");
  busy.stop();
}

TEST(ProgramTest, PrintsListeningAndEndsCleanlyOnSigterm) {
  ProgramRun r = runProgram({"--listen", "127.0.0.1:0"}, true);
  // A status of 0 means the program caught SIGTERM and returned normally, since death by the
  // signal would give -1.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("listening on 127.0.0.1:", 0), 0u) << r.out;
  EXPECT_NE(r.out.substr(23, 2), "0\n");  // a real port was chosen
}

}  // namespace
}  // namespace vantor_sim
