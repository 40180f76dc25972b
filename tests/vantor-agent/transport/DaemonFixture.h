#pragma once
// A test user with an sshd and a telnetd of its own on loopback, and the few steps every transport test
// takes on them: open a logged-in channel, read until a text, run a shell command.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Channel.h"
#include "support/LoopbackDaemons.h"
#include "support/TempDir.h"
#include "transport/Connect.h"

namespace vantor_agent_test {

using vantor_agent::Channel;
using vantor_agent::Clock;

enum class Transport { Telnet, Ssh };
std::string TransportName(const ::testing::TestParamInfo<Transport>& info);

// Device output gathered until `needle` arrived (included) or `limit` passed (then the test fails).
std::string ReadUntil(Channel& channel, const std::string& needle,
                      std::chrono::seconds limit = std::chrono::seconds(20));

// Runs `command` in the device's shell and returns the output up to the end marker the shell prints
// after it (the marker is made by the shell, so the echoed command line never ends the read early).
std::string RunCommand(Channel& channel, const std::string& command,
                       std::chrono::seconds limit = std::chrono::seconds(20));

// How many descriptors the test process holds: a channel, opened or refused, must leave none behind.
int OpenDescriptors();

// The channel's error text, or "" when `action` threw none.
template <typename Action>
std::string ErrorOf(Action action) {
  try {
    action();
  } catch (const vantor_agent::ChannelError& error) {
    return error.what();
  }
  return "";
}

class DaemonFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  vantor_agent::Target SshTarget() const;
  vantor_agent::Target TelnetTarget() const;
  // Known hosts in the test's folder; new host keys recorded unless told otherwise.
  vantor_agent::ConnectOptions Options(bool acceptNewHostKeys = true) const;
  // A channel at the shell: SSH by password, telnet through the login dialogue.
  std::unique_ptr<Channel> OpenLoggedIn(Transport transport,
                                        std::chrono::seconds limit = std::chrono::seconds(20));
  void KillDaemon(Transport transport);

  edc_test_support::TempDir m_dir;
  std::unique_ptr<edc_test_support::TestLogin> m_login;
  std::unique_ptr<edc_test_support::SshDaemon> m_sshd;
  std::unique_ptr<edc_test_support::TelnetDaemon> m_telnetd;
};

class TransportTest : public DaemonFixture, public ::testing::WithParamInterface<Transport> {};

}  // namespace vantor_agent_test
