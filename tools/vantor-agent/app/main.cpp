// vantor-agent: a Device Vantor that carries every request out on the device its session names, over SSH or
// telnet, running the recorded test cases in the agent's test-case language.
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "AgentBackend.h"
#include "TransportLink.h"
#include "vantor_sim/Endpoint.h"
#include "vantor_sim/Simulator.h"

namespace {

const char kUsage[] =
    "usage: vantor-agent --listen HOST:PORT [--port-file FILE] [--home DIR] [--known-hosts FILE]\n"
    "                    [--accept-new-host-keys] [--key FILE]... [--tftp HOST:PORT] [--ftp HOST:PORT]\n"
    "                    [--wait SECONDS] [--record FILE]";

int badUsage(const std::string& problem) {
  std::cerr << "vantor-agent: " << problem << "\n" << kUsage << std::endl;
  return 2;
}

bool readNumber(const std::string& text, unsigned long max, unsigned long& out) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::stoul(text);
  return out <= max;
}

bool exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

// The agent's folder: its known hosts and its own key files.
std::string defaultHome() {
  if (const char* home = std::getenv("VANTOR_AGENT_HOME"); home && *home) return home;
  const char* user = std::getenv("HOME");
  return std::string(user && *user ? user : ".") + "/.vantor-agent";
}

}  // namespace

int main(int argc, char** argv) {
  std::string listen, portFile, home = defaultHome(), knownHosts, record, tftp, ftp;
  vantor_agent::LinkOptions link;
  vantor_agent::AgentSettings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string text;
    unsigned long number = 0;
    if (arg == "--listen") {
      if (!value(listen)) return badUsage("--listen needs HOST:PORT");
    } else if (arg == "--port-file") {
      if (!value(portFile)) return badUsage("--port-file needs a file");
    } else if (arg == "--home") {
      if (!value(home)) return badUsage("--home needs a folder");
    } else if (arg == "--known-hosts") {
      if (!value(knownHosts)) return badUsage("--known-hosts needs a file");
    } else if (arg == "--accept-new-host-keys") {
      link.acceptNewHostKeys = true;
    } else if (arg == "--key") {
      if (!value(text)) return badUsage("--key needs a private key file");
      link.keyFiles.push_back(text);
    } else if (arg == "--tftp") {
      if (!value(tftp)) return badUsage("--tftp needs HOST:PORT");
    } else if (arg == "--ftp") {
      if (!value(ftp)) return badUsage("--ftp needs HOST:PORT");
    } else if (arg == "--wait") {
      if (!value(text) || !readNumber(text, 65535, number) || number == 0)
        return badUsage("--wait needs a number of seconds");
      settings.defaultWait = std::chrono::seconds(number);
    } else if (arg == "--record") {
      if (!value(record)) return badUsage("--record needs a file");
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
  // The devices reach the host's file servers there instead of at the requests' IpAddr.
  const std::string serversProblem = vantor_sim::FileServersFrom(tftp, ftp, settings.fileServers);
  if (!serversProblem.empty()) return badUsage(serversProblem);
  link.knownHosts = knownHosts.empty() ? home + "/known_hosts" : knownHosts;
  if (link.keyFiles.empty()) {
    for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
      if (exists(home + "/" + name)) link.keyFiles.push_back(home + "/" + name);
    }
  }
  settings.makeLink = [link] { return vantor_agent::MakeTransportLink(link); };
  settings.replaySession = vantor_agent::ReplaySessionOf;

  vantor_sim::StopSignals signals;
  // A device that closes its end while we write must not end the process.
  std::signal(SIGPIPE, SIG_IGN);

  vantor_sim::Simulator server;
  server.setKeepReceived(false);
  server.setBackend(std::make_shared<vantor_agent::AgentBackend>(settings));
  try {
    vantor_agent::PrepareHome(home, link.knownHosts);
    // The recording masks Password and PrivilegedPassword; the agent never shows them.
    if (!record.empty()) server.startRecording(record, false);
    server.start(host, port);
  } catch (const std::exception& e) {
    std::cerr << "vantor-agent: " << e.what() << std::endl;
    return 1;
  }
  if (!portFile.empty()) {
    std::ofstream out(portFile + ".tmp");
    out << server.port() << "\n";
    out.close();
    if (!out || std::rename((portFile + ".tmp").c_str(), portFile.c_str()) != 0) {
      std::cerr << "vantor-agent: cannot write the port file " << portFile << std::endl;
      server.stop();
      return 1;
    }
  }
  std::cout << "vantor-agent listening on " << server.endpoint() << std::endl;

  signals.wait();
  server.stop();
  return 0;
}
