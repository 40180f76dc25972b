// SSH against a real sshd: which logins pass and how a refusal reads, and the host key's life in the
// agent's known-hosts file (unknown, recorded, known, changed).
#include <gmock/gmock.h>

#include <filesystem>
#include <optional>

#include "DaemonFixture.h"

namespace vantor_agent_test {
namespace {

using namespace std::chrono_literals;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class SshLoginTest : public DaemonFixture {
 protected:
  std::string OpenError(const vantor_agent::Target& target, const vantor_agent::ConnectOptions& options) {
    return ErrorOf([&] {
      auto channel = vantor_agent::OpenChannel(1, target, options, Clock::now() + 20s);
      ReadUntil(*channel, "$ ");
    });
  }
  std::string Endpoint() const { return "127.0.0.1:" + std::to_string(m_sshd->Port()); }
};

TEST_F(SshLoginTest, LogsInByTheConfiguredMethodAndNamesWhatARefusalTried) {
  const std::string authorized = edc_test_support::MakeKeyPair(m_dir, "authorized_key");
  m_login->AuthorizeKey(authorized + ".pub");
  const std::string stranger = edc_test_support::MakeKeyPair(m_dir, "stranger_key");
  const std::string missing = m_dir.Path("no_such_key");
  const std::string refused = "authentication refused for user " + m_login->Name() + " at " + Endpoint() +
                              " (methods the server offers: publickey, password)";
  struct Case {
    const char* what;
    uint8_t method;
    bool rightPassword;
    std::vector<std::string> keys;
    std::string error;  // empty: logs in
  } cases[] = {
      {"password", 0, true, {}, ""},
      {"wrong password", 0, false, {}, refused},
      {"authorized key", 1, false, {authorized}, ""},
      {"key method ignores a right password", 1, true, {stranger}, refused},
      {"key method without key files", 1, true, {}, refused + "; no key file is configured"},
      {"unreadable key file",
       1,
       true,
       {missing, stranger},
       refused + "; key file " + missing + " cannot be read (missing, or protected by a passphrase)"},
      {"either: password after a refused key", 2, true, {stranger}, ""},
      {"either: key before a wrong password", 2, false, {missing, authorized}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vantor_agent::Target target = SshTarget();
    target.sshAuthentication = c.method;
    if (!c.rightPassword) target.password = "wrong-" + m_login->Password();
    vantor_agent::ConnectOptions options = Options();
    options.keyFiles = c.keys;
    const std::string error = OpenError(target, options);
    EXPECT_EQ(error, c.error);
    EXPECT_THAT(error, Not(HasSubstr(m_login->Password())));
  }
}

TEST_F(SshLoginTest, ADeviceThatAsksForThePasswordInteractivelyGetsIt) {
  m_sshd.reset();
  m_sshd = std::make_unique<edc_test_support::SshDaemon>(
      m_dir, *m_login, 0, edc_test_support::SshLogins::KeyboardInteractiveAndKey);
  EXPECT_EQ(OpenError(SshTarget(), Options()), "");
  vantor_agent::Target wrong = SshTarget();
  wrong.password = "wrong-" + m_login->Password();
  EXPECT_EQ(OpenError(wrong, Options()), "authentication refused for user " + m_login->Name() + " at " +
                                             Endpoint() +
                                             " (methods the server offers: publickey, keyboard-interactive)");
}

TEST_F(SshLoginTest, AHostKeyIsRecordedOnlyWhenAllowedAndAChangedOneIsAlwaysRefused) {
  const std::string knownHosts = Options().knownHostsPath;
  EXPECT_EQ(
      OpenError(SshTarget(), Options(false)),
      "host key of " + Endpoint() + " is not known (run the agent with --accept-new-host-keys to record it)");
  EXPECT_FALSE(std::filesystem::exists(knownHosts));
  // Refused before the login: the device never saw the password.
  EXPECT_THAT(m_sshd->Log(), Not(HasSubstr("password for")));

  EXPECT_EQ(OpenError(SshTarget(), Options(true)), "");
  const std::string recorded = m_dir.Read("agent/known_hosts");
  EXPECT_THAT(recorded, StartsWith("[127.0.0.1]:" + std::to_string(m_sshd->Port()) + " ssh-ed25519 "));
  EXPECT_EQ(OpenError(SshTarget(), Options(false)), "");

  // The same address and port answered by a daemon with a key of its own.
  const uint16_t port = m_sshd->Port();
  m_sshd.reset();
  m_sshd = std::make_unique<edc_test_support::SshDaemon>(m_dir, *m_login, port);
  const std::string changed = OpenError(SshTarget(), Options(true));
  EXPECT_THAT(changed, StartsWith("host key of " + Endpoint() + " changed (ssh-ed25519 SHA256:"));
  EXPECT_THAT(changed, EndsWith("); remove its line from " + knownHosts + " if the change is expected"));
  EXPECT_EQ(m_dir.Read("agent/known_hosts"), recorded);
}

}  // namespace
}  // namespace vantor_agent_test
