#include "DaemonFixture.h"

#include <filesystem>

namespace vantor_agent_test {

std::string TransportName(const ::testing::TestParamInfo<Transport>& info) {
  return info.param == Transport::Ssh ? "Ssh" : "Telnet";
}

int OpenDescriptors() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

std::string ReadUntil(Channel& channel, const std::string& needle, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  std::string seen;
  while (Clock::now() < deadline) {
    const std::size_t from = seen.size() >= needle.size() ? seen.size() - needle.size() + 1 : 0;
    seen += channel.read(deadline);
    // Only the new part can complete the needle: 10 MiB of output is searched once.
    if (seen.find(needle, from) != std::string::npos) return seen;
  }
  ADD_FAILURE() << "\"" << needle << "\" not seen within " << limit.count()
                << " s; the last output: " << seen.substr(seen.size() > 300 ? seen.size() - 300 : 0);
  return seen;
}

std::string RunCommand(Channel& channel, const std::string& command, std::chrono::seconds limit) {
  channel.write(command + "; echo end-of-$((40+2))" + channel.lineEnd(), Clock::now() + limit);
  return ReadUntil(channel, "end-of-42", limit);
}

void DaemonFixture::SetUp() {
  const std::string reason = edc_test_support::DaemonsUnavailableReason();
  if (!reason.empty()) GTEST_SKIP() << reason;
  m_login = std::make_unique<edc_test_support::TestLogin>(m_dir);
  m_sshd = std::make_unique<edc_test_support::SshDaemon>(m_dir, *m_login);
  m_telnetd = std::make_unique<edc_test_support::TelnetDaemon>(m_dir, *m_login);
}

vantor_agent::Target DaemonFixture::SshTarget() const {
  vantor_agent::Target target;
  target.sessionName = "ssh-session";
  target.host = "127.0.0.1";
  target.port = m_sshd->Port();
  target.userName = m_login->Name();
  target.password = m_login->Password();
  return target;
}

vantor_agent::Target DaemonFixture::TelnetTarget() const {
  vantor_agent::Target target = SshTarget();
  target.sessionName = "telnet-session";
  target.port = m_telnetd->Port();
  return target;
}

vantor_agent::ConnectOptions DaemonFixture::Options(bool acceptNewHostKeys) const {
  vantor_agent::ConnectOptions options;
  options.knownHostsPath = m_dir.Path("agent/known_hosts");
  options.acceptNewHostKeys = acceptNewHostKeys;
  return options;
}

std::unique_ptr<Channel> DaemonFixture::OpenLoggedIn(Transport transport, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  if (transport == Transport::Ssh) {
    auto channel = vantor_agent::OpenChannel(1, SshTarget(), Options(), deadline);
    ReadUntil(*channel, "$ ", limit);
    return channel;
  }
  auto channel = vantor_agent::OpenChannel(0, TelnetTarget(), Options(), deadline);
  ReadUntil(*channel, "login: ", limit);
  channel->write(m_login->Name() + channel->lineEnd(), deadline);
  ReadUntil(*channel, "assword: ", limit);
  channel->write(m_login->Password() + channel->lineEnd(), deadline);
  // login discards what is typed before the shell runs.
  ReadUntil(*channel, "$ ", limit);
  return channel;
}

void DaemonFixture::KillDaemon(Transport transport) {
  if (transport == Transport::Ssh) {
    m_sshd->Kill();
  } else {
    m_telnetd->Kill();
  }
}

}  // namespace vantor_agent_test
