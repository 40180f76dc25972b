#pragma once
// Real login daemons on loopback ports of a test's own: OpenSSH's sshd and inetutils' telnetd (behind a
// small accept loop, as inetd would run it), for a user that exists only for them. Each daemon runs as
// the first process of a PID namespace of its own, in a mount namespace of its own where the machine's
// passwd, shadow and group are replaced by copies with the test user added, and /run and /var/log are
// empty (sshd's privilege-separation folder, login records): the machine itself is left as it was.
// Killing a daemon kills everything it started; so does the end of the thread that started it.
// Needs root; DaemonsUnavailableReason() says so otherwise.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace edc_test_support {

// Empty when the daemons can run here, else why not (for GTEST_SKIP).
std::string DaemonsUnavailableReason();

struct BindMount {
  std::string source;
  std::string target;
};

// A user with a random password and a home below `dir`, known only inside the daemons' namespaces.
class TestLogin {
 public:
  explicit TestLogin(const TempDir& dir);
  const std::string& Name() const { return m_name; }
  const std::string& Password() const { return m_password; }
  const std::string& Home() const { return m_home; }
  // Lets the key of `publicKeyFile` (an OpenSSH .pub file) log in as this user.
  void AuthorizeKey(const std::string& publicKeyFile) const;
  const std::vector<BindMount>& Mounts() const { return m_mounts; }

 private:
  std::string m_name;
  std::string m_password;
  std::string m_home;
  uid_t m_uid = 0;
  gid_t m_gid = 0;
  std::vector<BindMount> m_mounts;
};

// A program in its own PID and mount namespace, output to `logPath`. With `listenFd` >= 0 the process
// is an accept loop on that socket that runs `argv` for each connection with the connection as its
// standard input, output and error (inetd's "nowait"); otherwise it runs `argv` itself.
class NamespacedProcess {
 public:
  NamespacedProcess(const std::vector<std::string>& argv, const std::vector<BindMount>& mounts,
                    const std::string& logPath, int listenFd = -1);
  ~NamespacedProcess() { Kill(); }
  NamespacedProcess(const NamespacedProcess&) = delete;
  NamespacedProcess& operator=(const NamespacedProcess&) = delete;

  // Ends the namespace and everything in it; returns when all of it is gone.
  void Kill();
  bool Exited();

 private:
  pid_t m_pid = -1;
};

// How sshd lets the test user in: by password and public key, or (through PAM, as many devices do)
// by keyboard-interactive and public key.
enum class SshLogins { PasswordAndKey, KeyboardInteractiveAndKey };

// sshd -D -e with host keys of its own and a config of its own (sshd_config beside them), on 127.0.0.1.
class SshDaemon {
 public:
  // `port` 0 takes a free port; a given port restarts a daemon on the port of one killed before.
  SshDaemon(const TempDir& dir, const TestLogin& login, uint16_t port = 0,
            SshLogins logins = SshLogins::PasswordAndKey);
  uint16_t Port() const { return m_port; }
  void Kill() { m_process.reset(); }
  std::string Log() const { return ReadFile(m_log); }
  // The sshd_config this daemon runs with.
  static std::string ConfigText(const std::string& hostKey, uint16_t port, const std::string& user,
                                SshLogins logins = SshLogins::PasswordAndKey);

 private:
  uint16_t m_port = 0;
  std::string m_log;
  std::unique_ptr<NamespacedProcess> m_process;
};

// inetutils telnetd (-h: no host banner) spawning /bin/login, one per connection to 127.0.0.1:Port().
class TelnetDaemon {
 public:
  TelnetDaemon(const TempDir& dir, const TestLogin& login);
  uint16_t Port() const { return m_port; }
  void Kill() { m_process.reset(); }
  std::string Log() const { return ReadFile(m_log); }

 private:
  uint16_t m_port = 0;
  std::string m_log;
  std::unique_ptr<NamespacedProcess> m_process;
};

// Makes an ed25519 key pair without passphrase at dir/name and dir/name.pub; returns the private key's path.
std::string MakeKeyPair(const TempDir& dir, const std::string& name);

// A loopback port nobody listens on at the moment.
uint16_t UnusedLoopbackPort();

}  // namespace edc_test_support
