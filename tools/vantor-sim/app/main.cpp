// vantor-sim: the Device Vantor simulator as a program, for the demo and for tests that run processes.
#include <cstdlib>
#include <iostream>
#include <string>

#include "vantor_sim/Endpoint.h"
#include "vantor_sim/Simulator.h"

namespace {

const char kUsage[] =
    "usage: vantor-sim --listen HOST:PORT [--scenario FILE] [--record FILE] [--show-secrets]\n"
    "                  [--tftp HOST:PORT] [--ftp HOST:PORT]";

// The returned 2 is meant to be passed straight on by main as the exit status, so a wrong command
// line can be told from a start-up failure, which ends with 1.
int badUsage(const std::string& problem) {
  std::cerr << "vantor-sim: " << problem << "\n" << kUsage << std::endl;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string listen, scenario, record, tftp, ftp;
  bool showSecrets = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    if (arg == "--listen") {
      if (!value(listen)) return badUsage("--listen needs HOST:PORT");
    } else if (arg == "--scenario") {
      if (!value(scenario)) return badUsage("--scenario needs a file");
    } else if (arg == "--record") {
      if (!value(record)) return badUsage("--record needs a file");
    } else if (arg == "--tftp") {
      if (!value(tftp)) return badUsage("--tftp needs HOST:PORT");
    } else if (arg == "--ftp") {
      if (!value(ftp)) return badUsage("--ftp needs HOST:PORT");
    } else if (arg == "--show-secrets") {
      showSecrets = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage << std::endl;
      return 0;
    } else {
      return badUsage("unknown option \"" + arg + "\"");
    }
  }
  if (listen.empty()) return badUsage("--listen HOST:PORT is required");
  std::string host;
  uint16_t port = 0;
  if (!vantor_sim::SplitEndpoint(listen, host, port)) return badUsage("\"" + listen + "\" is not HOST:PORT");
  if (showSecrets && record.empty()) return badUsage("--show-secrets needs --record");
  // The device reaches the host's file servers there instead of at the requests' IpAddr.
  vantor_sim::FileServerAddress fileServers;
  const std::string serversProblem = vantor_sim::FileServersFrom(tftp, ftp, fileServers);
  if (!serversProblem.empty()) return badUsage(serversProblem);

  // Signals are taken by the wait below; blocked before any thread starts so none of them gets one.
  vantor_sim::StopSignals signals;

  vantor_sim::Simulator sim;
  sim.setKeepReceived(false);  // nobody reads them in a process of its own; the recording has them
  if (!fileServers.host.empty()) sim.setFileServers(fileServers);
  try {
    if (!scenario.empty()) sim.loadScenarioFile(scenario);
    if (!record.empty()) sim.startRecording(record, showSecrets);
    sim.start(host, port);
  } catch (const std::exception& e) {
    std::cerr << "vantor-sim: " << e.what() << std::endl;
    return 1;
  }
  std::cout << "listening on " << sim.endpoint() << std::endl;

  signals.wait();
  sim.stop();
  return 0;
}
