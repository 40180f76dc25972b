/*
 * Turns HOST:PORT text into hosts and ports, formats the local time, and lets one thread wait for
 * SIGINT or SIGTERM. Address errors come back as a result, not as an exception.
 */
#include "vantor_sim/Endpoint.h"

#include <pthread.h>

#include <ctime>

namespace vantor_sim {

// Splits at the last colon, so "[::1]:69" gives host ::1 and port 69. The five-digit limit keeps
// stoul in range; 65536 is then refused, with host already written.
bool SplitEndpoint(const std::string& text, std::string& host, uint16_t& port) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
  host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string digits = text.substr(colon + 1);
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long value = std::stoul(digits);
  if (value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// An empty argument leaves its port in out as it was; an empty result means success.
std::string FileServersFrom(const std::string& tftp, const std::string& ftp, FileServerAddress& out) {
  std::string tftpHost, ftpHost;
  if (!tftp.empty() && !SplitEndpoint(tftp, tftpHost, out.tftpPort)) return "\"" + tftp + "\" is not HOST:PORT";
  if (!ftp.empty() && !SplitEndpoint(ftp, ftpHost, out.ftpPort)) return "\"" + ftp + "\" is not HOST:PORT";
  if (!tftpHost.empty() && !ftpHost.empty() && tftpHost != ftpHost)
    return "--tftp and --ftp must name the same host";
  out.host = !tftpHost.empty() ? tftpHost : ftpHost;
  return std::string();
}

std::string LocalTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// Threads inherit the signal mask, so build this before starting others; one with the signals
// unblocked could take a signal that sigwait is waiting for.
StopSignals::StopSignals() {
  sigemptyset(&m_signals);
  sigaddset(&m_signals, SIGINT);
  sigaddset(&m_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
}

void StopSignals::wait() {
  int received = 0;
  sigwait(&m_signals, &received);
}

}  // namespace vantor_sim
