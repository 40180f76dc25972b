// The file servers the plug-in starts, seen from the shell: the full example moves real files through them
// (as root and as an ordinary user, from a data folder of awkward characters), a device cannot write into
// the library, two shells at once keep to their own servers, the servers listen where they should, and a
// signal leaves no block and no server behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "HostRun.h"
#include "support/FileServerSupport.h"
#include "support/ScopedEnv.h"
#include "vantor_sim/FileTransfer.h"

namespace edc_host_test {
namespace {

namespace fs = std::filesystem;
namespace support = edc_test_support;

// Base names of the two servers' stop blocks. StopBlockName joins them with the host's process id,
// so that a test looks at the blocks of its own run.
constexpr char kFtpBlock[] = "QuorvelFtpMapFile";
constexpr char kTftpBlock[] = "QuorvelTftpMapFile";

// The example's settings and a router type; `devices` follows.
std::string ProjectOf(const std::string& devices) {
  // The text in `devices` goes in as it is, so it must already be indented as list entries, the
  // way Router writes them. Several routers are simply joined.
  return "settings:\n"
         "  system.tclLibraryPath: /usr/share/tcltk/tcl8.6\n"
         "devices:\n" +
         devices;
}

// The session is named after the device with "-s" added: Router("r1") gives the session "r1-s",
// and that is the name Connect, Load and Save have to be given.
std::string Router(const std::string& name) {
  return "  - name: " + name + "\n    deviceType: EdgeRouter\n    host: 192.0.2.10\n" +
         "    session: {Name: " + name + "-s, SessionType: TELNET, Port: 23, UserName: u, Password: p}\n";
}

// The properties land between the braces of a YAML flow mapping, so a value with a comma or a
// brace must come quoted. With `expect` set to "failed", a step that fails as foreseen does not
// fail the run.
std::string Step(const std::string& command, const std::string& name, const std::string& properties,
                 const std::string& expect = "passed") {
  return "  - command: " + command + "\n    name: " + name + "\n    properties: {" + properties +
         "}\n    expect: " + expect + "\n";
}

// Has to come before the loads and saves of the same session in a sequence.
std::string Connect(const std::string& session) {
  return Step("ExternalDeviceSessionConnectCommand", "connect " + session,
              "HandleList: [" + session + "], WaitTime: 30");
}

// The device fetches the file from the shell's server. The name is relative to
// Templates/ExternalDevice in the data folder, and it is quoted because it stands in a flow
// mapping.
std::string Load(const std::string& session, const std::string& file, const std::string& expect = "passed") {
  return Step("ExternalDeviceLoadConfigCommand", "load " + file + " onto " + session,
              "Session: " + session + ", SourceFileName: \"" + file + "\", WaitTime: 30", expect);
}

// The opposite way to Load: the device stores its configuration into the file through the shell's
// server, so this is the step that can be refused.
std::string Save(const std::string& session, const std::string& file, const std::string& expect = "passed") {
  return Step("ExternalDeviceWriteConfigCommand", "save " + session + " into " + file,
              "Session: " + session + ", FileNameToSave: \"" + file + "\", WaitTime: 30", expect);
}

class FileServerHostTest : public HostTest {
 protected:
  // A private copy of the example library at `folder` below the test's own.
  std::string ExampleDataAt(const std::string& folder) const {
    const std::string data = Dir() + "/" + folder;
    // The runs save into this folder, so working on a copy keeps the shared example as it is and
    // lets two runs have a library each.
    fs::copy(Examples() + "/data", data, fs::copy_options::recursive);
    return data;
  }

  // What the full example moved: the router's startup file fetched whole, its configuration stored whole.
  static void ExpectTheExamplesFilesMoved(const HostResult& r, const std::string& workspace,
                                          const std::string& startup) {
    ASSERT_TRUE(r.report.is_object()) << r.out << r.err;
    // Both start as false, so a step that is absent from the report fails the check just as one
    // that did not pass.
    bool loaded = false, saved = false;
    for (const auto& step : r.report["steps"]) {
      if (step["command"] == "ExternalDeviceLoadConfigCommand") loaded = step["outcome"] == "passed";
      if (step["command"] == "ExternalDeviceWriteConfigCommand") saved = step["outcome"] == "passed";
    }
    EXPECT_TRUE(loaded && saved) << r.out << r.err;
    const auto& moved = r.report["transfers"];
    // The checks below index the list, so the count must hold first. The order matters as well:
    // the load's transfer comes first, then the save's.
    ASSERT_EQ(moved.size(), 2u) << r.reportText;
    EXPECT_EQ(moved[0]["request"], "Dut_1.LoadConfig");
    EXPECT_EQ(moved[0]["file"], "configs/edge1-startup.cfg");
    EXPECT_EQ(moved[0]["size"], startup.size());
    EXPECT_EQ(moved[0]["sha256"], vantor_sim::sha256Hex(startup));
    // The saved text is made during the run and is not known beforehand. Its hash is therefore
    // compared with the file on disk, and the host name in it shows that it is the router's
    // configuration.
    const std::string written = support::ReadFile(workspace + "/configs/edge1-saved.cfg");
    EXPECT_EQ(moved[1]["request"], "Dut_1.WriteConfig");
    EXPECT_EQ(moved[1]["sha256"], vantor_sim::sha256Hex(written));
    EXPECT_NE(written.find("hostname edge1-telnet"), std::string::npos) << written;
    EXPECT_TRUE(support::NoProcessLeftMentioning(workspace));
  }

  HostResult RunFullExample(const std::string& data) const {
    return Run({"run", Examples() + "/project.yaml", "--sequence", Examples() + "/sequence-full.yaml",
                "--data-dir", data});
  }
};

TEST_F(FileServerHostTest, TheFullExampleMovesRealFilesFromAFolderOfAwkwardCharacters) {
  // Each of these would split or unquote an argument on a command line.
  const std::string data = ExampleDataAt("data \"q\" 'a' back\\slash  end");
  const std::string workspace = data + "/Templates/ExternalDevice";
  const std::string startup = support::ReadFile(workspace + "/configs/edge1-startup.cfg");
  ASSERT_FALSE(startup.empty());
  const HostResult r = RunFullExample(data);
  ExpectTheExamplesFilesMoved(r, workspace, startup);
  EXPECT_NE(r.out.find("Files moved:\n  device fetched configs/edge1-startup.cfg over tftp: " +
                       std::to_string(startup.size()) + " bytes, sha256 " + vantor_sim::sha256Hex(startup)),
            std::string::npos)
      << r.out;
  // The recording shows the transfers next to the requests.
  int recorded = 0;
  // Counts the recorded lines that have a "transfer" member. Two are expected, one for the load
  // and one for the save, as in the report.
  for (const auto& line : r.recording) recorded += line.contains("transfer") ? 1 : 0;
  EXPECT_EQ(recorded, 2);
}

TEST_F(FileServerHostTest, TheFullExampleRunsForAnOrdinaryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  const std::string data = ExampleData();
  const std::string workspace = data + "/Templates/ExternalDevice";
  const std::string startup = support::ReadFile(workspace + "/configs/edge1-startup.cfg");
  // The user owns the run's folder and nothing else.
  ASSERT_EQ(std::system(
                ("chown -R 65534:65534 " + ShellQuote(Dir()) + " && chmod 755 " + ShellQuote(Dir())).c_str()),
            0);
  // Without --clear-groups the process would keep root's supplementary groups and with them rights
  // that an ordinary user does not have.
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  // Asks as that user, because running the binary needs search permission on each folder above it.
  // A build below a closed home folder would otherwise fail the test for a reason that has nothing
  // to do with the host.
  if (std::system(
          (nobody + "test -x " + ShellQuote(std::string(EDC_BINARY_DIR) + "/bin/edc-host")).c_str()) != 0)
    GTEST_SKIP() << "user 65534 cannot run the build's edc-host (a folder above it is closed to others)";
  SetShellPrefix(nobody);
  const HostResult r = RunFullExample(data);
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  ExpectTheExamplesFilesMoved(r, workspace, startup);
  struct stat st {};
  ASSERT_EQ(::stat((workspace + "/configs/edge1-saved.cfg").c_str(), &st), 0);
  // The owner shows that the file was written with the user's own rights and not with root's.
  EXPECT_EQ(st.st_uid, 65534u);
}

// A device that stores into the library over either server is refused, the refusal is in the log with the
// file and the peer, the library stays byte for byte, and the workspace opens with the shipped package.
TEST_F(FileServerHostTest, ADeviceCannotWriteIntoTheLibrary) {
  const std::string data = ExampleData();
  const std::string workspace = data + "/Templates/ExternalDevice";
  // The file has to exist before the run: it is one of the targets below, and its text is compared
  // afterwards to show that the refused saves left it alone.
  std::ofstream(workspace + "/edcconfig.ini") << "[system]\n";
  // One of each kind the library holds; the servers' own tests go through every kind.
  const std::vector<std::string> targets = {"EDCScript/Vexor/vexor/vexor.tcl",
                                            "Quorvel/test_cases/EdgeRouter/CommandMap.xml",
                                            "Quorvel/session_profiles/common_telnet_.vxsp", "edcconfig.ini"};
  std::string steps = "steps:\n" + Connect("viaTftp-s") + Connect("viaFtp-s");
  // Four targets over two servers make eight saves, and each is expected to be refused.
  for (const std::string& t : targets)
    steps += Save("viaTftp-s", t, "failed") + Save("viaFtp-s", t, "failed");
  // One save to an ordinary path has to pass. Without it, a server that refused everything would
  // pass this test too.
  steps += Save("viaFtp-s", "configs/allowed.cfg") +
           "  - command: ExternalDeviceOpenWorkspaceCommand\n    name: open the workspace\n";
  const std::string project = Write("project.yaml", ProjectOf(Router("viaTftp") + Router("viaFtp")));
  const std::string sequence = Write("sequence.yaml", steps);
  // The rule sends only the saves of viaFtp-s over FTP. Those of viaTftp-s match no rule, and the
  // log check below expects them at the TFTP server.
  const std::string scenario = Write("scenario.yaml",
                                     "rules:\n  - request: Dut_1.WriteConfig\n    session: viaFtp-s\n"
                                     "    transfer: ftp\n");
  fs::path library[] = {workspace + "/EDCScript", workspace + "/Quorvel"};
  // Taken before the run so that the whole content of both folders can be compared afterwards,
  // which also shows files added or removed.
  const auto before0 = support::TreeContents(library[0]), before1 = support::TreeContents(library[1]);
  const std::string settingsBefore = support::ReadFile(workspace + "/edcconfig.ini");

  const HostResult r =
      Run({"run", project, "--sequence", sequence, "--scenario", scenario, "--data-dir", data});
  // The status is zero although eight saves fail, because those steps say that failing is what
  // they expect.
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
  EXPECT_EQ(support::TreeContents(library[0]), before0);
  EXPECT_EQ(support::TreeContents(library[1]), before1);
  EXPECT_EQ(support::ReadFile(workspace + "/edcconfig.ini"), settingsBefore);
  EXPECT_NE(support::ReadFile(workspace + "/configs/allowed.cfg").find("hostname viaFtp-s"),
            std::string::npos);
  ASSERT_TRUE(r.report.is_object()) << r.err;
  for (const std::string& t : targets) {
    for (const std::string program : {"tftpSrv.exe", "ftpSrv.exe"}) {
      SCOPED_TRACE(program + " " + t);
      bool warned = false;
      for (const auto& line : r.report["log"]) {
        const std::string text = line["text"];
        // The line must start with the program's name and "refused", and must hold the target
        // directly followed by the peer. One such line in the log is enough for each pair of
        // program and target.
        warned |= line["level"] == "warn" && text.rfind(program + ": refused ", 0) == 0 &&
                  text.find(t + " from 127.0.0.1:") != std::string::npos;
      }
      EXPECT_TRUE(warned) << r.reportText;
    }
  }
  EXPECT_TRUE(support::NoProcessLeftMentioning(workspace));
}

// A file of `size` random bytes.
std::string RandomBytes(std::size_t size, unsigned seed) {
  // The generator's output is fixed by the C++ standard, so a seed gives the same bytes in every
  // run and a failure can be repeated.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

TEST_F(FileServerHostTest, TwoShellsAtOnceEachUseTheirOwnServers) {
  const std::string project = Write("project.yaml", ProjectOf(Router("r1")));
  std::string steps = "steps:\n" + Connect("r1-s");
  // Loads and writes overlap between the two runs: each step starts and stops its own servers.
  for (int i = 0; i < 3; ++i)
    steps += Load("r1-s", "configs/big.cfg") + Save("r1-s", "configs/saved" + std::to_string(i) + ".cfg");
  const std::string sequence = Write("sequence.yaml", steps);
  struct Run_ {
    std::string folder, data, big;
    HostResult result;
  } runs[2];
  for (int i = 0; i < 2; ++i) {
    runs[i].folder = Dir() + "/run" + std::to_string(i);
    fs::create_directories(runs[i].folder);
    runs[i].data = ExampleDataAt("data" + std::to_string(i));
    // 3 MiB, or 3145728 bytes, so that a transfer takes a while and the two runs can overlap. The
    // seeds 1 and 2 give different contents, which would show a file served by the other run's
    // server.
    runs[i].big = RandomBytes(3u << 20, static_cast<unsigned>(i + 1));
    std::ofstream(runs[i].data + "/Templates/ExternalDevice/configs/big.cfg", std::ios::binary)
        << runs[i].big;
  }
  // The thread writes only runs[1] while this one writes only runs[0], and neither result is read
  // before the join, so no lock is needed.
  std::thread second([&] {
    runs[1].result =
        RunIn(runs[1].folder, {"run", project, "--sequence", sequence, "--data-dir", runs[1].data});
  });
  runs[0].result =
      RunIn(runs[0].folder, {"run", project, "--sequence", sequence, "--data-dir", runs[0].data});
  second.join();
  for (const Run_& run : runs) {
    SCOPED_TRACE(run.folder);
    const HostResult& r = run.result;
    EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
    ASSERT_TRUE(r.report.is_object()) << r.err;
    // Three loads and three saves.
    ASSERT_EQ(r.report["transfers"].size(), 6u) << r.reportText;
    for (const auto& t : r.report["transfers"]) {
      EXPECT_TRUE(t["ok"].get<bool>()) << t.dump();
      const std::string file =
          support::ReadFile(run.data + "/Templates/ExternalDevice/" + t["file"].get<std::string>());
      // The hash in the report must be that of the file in this run's own folder, for loads and
      // saves alike.
      EXPECT_EQ(t["sha256"], vantor_sim::sha256Hex(file)) << t.dump();
      if (t["request"] == "Dut_1.LoadConfig") {
        // Compared with the bytes in memory as well, so a big.cfg that was changed on disk during
        // the run would be noticed.
        EXPECT_EQ(t["sha256"], vantor_sim::sha256Hex(run.big));
      }
    }
  }
}

// The local addresses of the sockets on `port` in a /proc/net table ("0100007F" is 127.0.0.1).
std::vector<std::string> LocalAddressesOnPort(const std::string& table, uint16_t port) {
  std::vector<std::string> found;
  std::istringstream lines(support::ReadFile("/proc/net/" + table));
  std::string line;
  // Drops the table's heading line.
  std::getline(lines, line);
  char hexPort[8];
  // The tables print a port as four upper-case hex digits, so it has to be padded: 69 becomes
  // "0045" and 2121 becomes "0849".
  std::snprintf(hexPort, sizeof hexPort, "%04X", port);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string slot, local;
    fields >> slot >> local;
    // The second field looks like "0100007F:0849", with eight digits of address, a colon and four
    // of port. The size check keeps substr from starting before the beginning of a short or
    // missing field.
    if (local.size() > 5 && local.substr(local.size() - 4) == hexPort) found.push_back(local.substr(0, 8));
  }
  return found;
}

TEST_F(FileServerHostTest, ALoadListensOnLoopbackOnlyAndASignalLeavesNoBlockAndNoServer) {
  // The test picks the ports itself because it has to know what to look for in the /proc/net
  // tables. TCP and UDP ports are separate, so each is asked for by its own socket type.
  const uint16_t ftpPort = support::FreeLoopbackPort(SOCK_STREAM),
                 tftpPort = support::FreeLoopbackPort(SOCK_DGRAM);
  support::ScopedEnv ftp("EDC_FTP_LISTEN", std::to_string(ftpPort));  // a port alone: loopback
  support::ScopedEnv tftp("EDC_TFTP_LISTEN", "127.0.0.1:" + std::to_string(tftpPort));
  const std::string data = ExampleData();
  const std::string workspace = data + "/Templates/ExternalDevice";
  const std::string project = Write("project.yaml", ProjectOf(Router("r1")));
  const std::string sequence =
      Write("sequence.yaml", "steps:\n" + Connect("r1-s") + Load("r1-s", "configs/edge1-startup.cfg"));
  // The load's reply comes late: the servers keep serving meanwhile.
  const std::string scenario =
      Write("scenario.yaml", "rules:\n  - request: Dut_1.LoadConfig\n    delayMs: 60000\n");
  const pid_t host = StartHost(Dir(), {"run", project, "--sequence", sequence, "--scenario", scenario,
                                       "--data-dir", data, "--report", Dir() + "/report.json"});
  ASSERT_GT(host, 0);
  // The names depend on the host's process id, so they can be made only once it has started.
  const std::string blocks[] = {support::StopBlockName(kFtpBlock, host),
                                support::StopBlockName(kTftpBlock, host)};
  // Waits for everything at once: two processes that mention the workspace, both stop blocks
  // present with the value -1, and a socket on each port. A signal sent earlier could find nothing
  // to clean up, and the test would prove little.
  const bool serving = support::WaitUntil([&] {
    return support::ProcessesMentioning(workspace) >= 2 && support::StopBlockValue(blocks[0]) == -1 &&
           support::StopBlockValue(blocks[1]) == -1 && !LocalAddressesOnPort("tcp", ftpPort).empty() &&
           !LocalAddressesOnPort("udp", tftpPort).empty();
  });
  // Does not end the test on failure, so the host still gets its signal and is waited for below.
  EXPECT_TRUE(serving) << support::ReadFile(Dir() + "/stderr");
  // The list must hold exactly this one entry, so a second socket on the port at another address
  // would fail the check as well.
  EXPECT_EQ(LocalAddressesOnPort("tcp", ftpPort), std::vector<std::string>{"0100007F"});
  EXPECT_EQ(LocalAddressesOnPort("udp", tftpPort), std::vector<std::string>{"0100007F"});

  ASSERT_EQ(::kill(host, SIGTERM), 0);
  int status = 0;
  // Reaps the host. It has to exit by itself with 143, which is 128 plus 15 for SIGTERM. Being
  // killed by the signal would not satisfy WIFEXITED and would mean that its cleanup was skipped.
  ASSERT_EQ(::waitpid(host, &status, 0), host);
  // The run ends whole: the load is cut, and the report says so.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 143)
      << status << support::ReadFile(Dir() + "/stderr");
  EXPECT_TRUE(support::NoProcessLeftMentioning(workspace));
  // An empty optional means that the block is gone, whereas a block left behind would still give a
  // value.
  for (const std::string& b : blocks) EXPECT_EQ(support::StopBlockValue(b), std::nullopt) << b;
  // With exceptions turned off, a missing or broken report parses to a discarded value. The next
  // check then fails and prints the host's error output, instead of the test ending in an
  // exception.
  const auto report = nlohmann::json::parse(support::ReadFile(Dir() + "/report.json"), nullptr, false);
  ASSERT_TRUE(report.is_object()) << support::ReadFile(Dir() + "/stderr");
  EXPECT_EQ(report["outcome"], "interrupted");
  // Step 0 is the connect, so step 1 is the load that the signal cut short.
  EXPECT_EQ(report["steps"][1]["errorText"], "interrupted (SIGTERM received)");
}

TEST_F(FileServerHostTest, TheEmbeddedModeRefusesAListenAddressOffLoopback) {
  struct Case {
    const char* variable;
    std::string value;
  };
  // Three ways to be refused: all interfaces, an address other than loopback, and a loopback
  // address whose port is not a number.
  const Case cases[] = {{"EDC_FTP_LISTEN", "0.0.0.0:2121"},
                        {"EDC_TFTP_LISTEN", "192.0.2.1:6969"},
                        {"EDC_TFTP_LISTEN", "127.0.0.1:port"}};
  const std::string project = Write("project.yaml", ProjectOf(Router("r1")));
  const std::string sequence = Write("sequence.yaml", "steps:\n" + Connect("r1-s"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    support::ScopedEnv listen(c.variable, c.value);
    const HostResult r = Run({"run", project, "--sequence", sequence});
    EXPECT_EQ(r.exitStatus, 2);
    // The whole error output is compared, so the host may print nothing besides this message,
    // which repeats the variable and its value.
    EXPECT_EQ(r.err, std::string(c.variable) + "=\"" + c.value +
                         "\": with the embedded Device Vantor the file servers listen on loopback only; give "
                         "PORT or 127.0.0.1:PORT, or leave it unset for a free port\n");
  }
}

// With a Device Vantor of its own the shell's servers listen on the address sent as IpAddr, on the standard
// ports: in a network namespace of the test's, with an address of its own, where no other run can be.
TEST_F(FileServerHostTest, WithARemoteVantorTheServersListenOnTheAddressSentAndNeedTheRightForTheirPorts) {
  if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of the test's own needs root";
  if (std::system("unshare -n true 2>/dev/null") != 0) GTEST_SKIP() << "unshare -n is refused here";
  const std::string data = ExampleData();
  ASSERT_EQ(std::system(
                ("chown -R 65534:65534 " + ShellQuote(Dir()) + " && chmod 755 " + ShellQuote(Dir())).c_str()),
            0);
  const std::string project = Write("project.yaml", ProjectOf(Router("r1")));
  const std::string sequence =
      Write("sequence.yaml", "steps:\n" + Connect("r1-s") + Load("r1-s", "configs/edge1-startup.cfg") +
                                 Save("r1-s", "configs/r1-saved.cfg"));
  const std::string bin = std::string(EDC_BINARY_DIR) + "/bin";
  // `user` runs edc-host: nothing for root, setpriv for an ordinary user.
  auto script = [&](const std::string& user, const std::string& folder) {
    // Sets up the namespace under set -e, then waits up to five seconds for the simulator's port.
    // The servers live only during a step, so a loop lists the sockets every 0.05 seconds. set +e
    // comes before the host runs, so that a failing host still has its status kept and the helpers
    // killed. The script exits with the host's status.
    return "set -e; ip link set lo up; ip link add edc0 type veth peer name edc1; "
           "ip addr add 198.18.5.7/24 dev edc0; ip link set edc0 up; ip link set edc1 up; " +
           ShellQuote(bin + "/vantor-sim") +
           " --listen 127.0.0.1:51000 >/dev/null & sim=$!; "
           "for i in $(seq 100); do ss -ltnH | grep -q 127.0.0.1:51000 && break; sleep 0.05; done; "
           "(while :; do ss -lntuH; sleep 0.05; done) >" +
           ShellQuote(folder + "/sockets") +
           " & watch=$!; "
           "set +e; " +
           user + ShellQuote(bin + "/edc-host") + " run " + ShellQuote(project) + " --sequence " +
           ShellQuote(sequence) + " --data-dir " + ShellQuote(data) + " --vantor 127.0.0.1:51000 --report " +
           ShellQuote(folder + "/report.json") + " >" + ShellQuote(folder + "/stdout") + " 2>" +
           ShellQuote(folder + "/stderr") + "; status=$?; kill $watch $sim; wait $sim; exit $status";
  };
  support::ScopedEnv ftp("EDC_FTP_LISTEN", std::nullopt), tftp("EDC_TFTP_LISTEN", std::nullopt);
  {
    const std::string folder = Dir() + "/root";
    fs::create_directories(folder);
    const int rc = std::system(("unshare -n sh -c " + ShellQuote(script("", folder))).c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0) << support::ReadFile(folder + "/stdout")
                                  << support::ReadFile(folder + "/stderr");
    const std::string sockets = support::ReadFile(folder + "/sockets");
    // The space after the port ends the match, so ":21 " does not also match a port such as 2121.
    EXPECT_NE(sockets.find("198.18.5.7:21 "), std::string::npos) << sockets;
    EXPECT_NE(sockets.find("198.18.5.7:69 "), std::string::npos) << sockets;
    // The listings must not show either port bound to all addresses, in any of the forms ss may
    // print it.
    for (const char* anywhere : {"0.0.0.0:21 ", "0.0.0.0:69 ", "*:21 ", "*:69 "})
      EXPECT_EQ(sockets.find(anywhere), std::string::npos) << anywhere << "\n" << sockets;
  }
  {
    // An ordinary user may not bind them, and is told which right would let it.
    const std::string folder = Dir() + "/nobody";
    // Root creates the folder, so it is handed over to the user, as whom the host writes its
    // report there.
    fs::create_directories(folder);
    ::chown(folder.c_str(), 65534, 65534);
    const int rc =
        std::system(("unshare -n sh -c " +
                     ShellQuote(script("setpriv --reuid=65534 --regid=65534 --clear-groups ", folder)))
                        .c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 1);
    const std::string err = support::ReadFile(folder + "/stderr");
    EXPECT_NE(
        err.find("tftpSrv.exe: cannot listen on 198.18.5.7:69: Permission denied (ports below 1024 need root "
                 "or the CAP_NET_BIND_SERVICE capability"),
        std::string::npos)
        << err;
  }
  {
    // The right as docs/usage.md grants it: the capability passed on to the servers.
    const std::string folder = Dir() + "/capable";
    fs::create_directories(folder);
    ::chown(folder.c_str(), 65534, 65534);
    // Changing from root to another user drops the capabilities. An ambient one survives the start
    // of further programs, which is how it reaches the servers, and the kernel allows it only if
    // it is inheritable too, hence both options.
    const int rc =
        std::system(("unshare -n sh -c " +
                     ShellQuote(script("setpriv --reuid=65534 --regid=65534 --clear-groups "
                                       "--inh-caps=+net_bind_service --ambient-caps=+net_bind_service ",
                                       folder)))
                        .c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 0) << support::ReadFile(folder + "/stdout")
                                  << support::ReadFile(folder + "/stderr");
  }
}

}  // namespace
}  // namespace edc_host_test
