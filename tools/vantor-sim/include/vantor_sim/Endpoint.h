#pragma once
// What the Device Vantor programs (the simulator and the agent) share at their command line and start.
#include <csignal>
#include <cstdint>
#include <string>

#include "vantor_sim/FileTransfer.h"

namespace vantor_sim {

// "host:port" or "[v6]:port" into its parts; false when the text is not one.
bool SplitEndpoint(const std::string& text, std::string& host, uint16_t& port);

// --tftp HOST:PORT and --ftp HOST:PORT as one address of the host's file servers (an empty text keeps that
// port's default). Returns why they cannot be taken, empty when they can.
std::string FileServersFrom(const std::string& tftp, const std::string& ftp, FileServerAddress& out);

// The local time as "YYYY-MM-DD HH:MM:SS", the form of the notifications' Timestamp.
std::string LocalTimestamp();

// SIGINT and SIGTERM, blocked for every thread started after this is made, then waited for in wait().
class StopSignals {
 public:
  StopSignals();
  void wait();

 private:
  sigset_t m_signals;
};

}  // namespace vantor_sim
