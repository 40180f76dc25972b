#include "transport/SshChannel.h"

#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <poll.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "transport/TcpConnect.h"

namespace vantor_agent {

namespace {

constexpr uint16_t kSshPort = 22;
// Waits for the socket are cut into slices this long, so that what a wait does not watch for (output
// queued in libssh, a stderr packet) costs at most one slice.
constexpr auto kWaitSlice = std::chrono::milliseconds(100);

// libssh's log level and callback are per thread: every thread that drives a session turns them off, so
// nothing of a session (its user, its packets) reaches a log.
void DropLibsshLog(int, const char*, const char*, void*) {}

void PrepareLibssh() {
  static std::once_flag initialised;
  std::call_once(initialised, [] { ssh_init(); });
  thread_local bool quiet = false;
  if (!quiet) {
    ssh_set_log_level(SSH_LOG_NOLOG);
    ssh_set_log_callback(&DropLibsshLog);
    quiet = true;
  }
}

// The known-hosts file is shared by every channel of the agent: a check and the recording of a new key
// are one step, so parallel first connections to one host record it once and never read half a line.
std::mutex g_knownHostsMutex;

// ssh_free closes the socket. ssh_disconnect is not called: with a socket given through SSH_OPTIONS_FD
// it forgets the socket without closing it.
struct SessionFree {
  void operator()(ssh_session session) const { ssh_free(session); }
};
using SessionPtr = std::unique_ptr<ssh_session_struct, SessionFree>;

struct ChannelFree {
  void operator()(ssh_channel channel) const { ssh_channel_free(channel); }
};
using ChannelPtr = std::unique_ptr<ssh_channel_struct, ChannelFree>;

struct KeyFree {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyFree>;

std::string MethodsText(int methods) {
  static const std::pair<int, const char*> kNames[] = {
      {SSH_AUTH_METHOD_PUBLICKEY, "publickey"},
      {SSH_AUTH_METHOD_PASSWORD, "password"},
      {SSH_AUTH_METHOD_INTERACTIVE, "keyboard-interactive"},
      {SSH_AUTH_METHOD_HOSTBASED, "hostbased"},
      {SSH_AUTH_METHOD_GSSAPI_MIC, "gssapi-with-mic"},
  };
  std::string text;
  for (const auto& [bit, name] : kNames) {
    if ((methods & bit) == 0) continue;
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text.empty() ? "none" : text;
}

// Drives one session from the TCP connect to the open shell; every step ends at one deadline.
class Opener {
 public:
  Opener(const Target& target, const ConnectOptions& options, Clock::time_point deadline)
      : m_target(target),
        m_options(options),
        m_deadline(deadline),
        m_start(Clock::now()),
        m_port(target.port != 0 ? target.port : kSshPort),
        m_endpoint(EndpointText(target.host, m_port)) {}

  std::pair<SessionPtr, ChannelPtr> run() {
    if (m_target.userName.empty()) throw ChannelError("no user name is configured for the SSH login");
    if (m_options.knownHostsPath.empty()) throw ChannelError("no known-hosts file is configured for SSH");
    // libssh expands %d, %h, ... in the path: it would check the keys against another file.
    if (m_options.knownHostsPath.find('%') != std::string::npos) {
      throw ChannelError("the known-hosts path " + PrintableText(m_options.knownHostsPath) +
                         " holds a '%', which libssh would expand");
    }
    if (m_target.sshAuthentication > 2) {
      throw ChannelError("SSH authentication " + std::to_string(unsigned{m_target.sshAuthentication}) +
                         " is not known (0 password, 1 public key, 2 either)");
    }
    UniqueFd fd = ConnectTcp(m_target.host, m_port, m_deadline);
    m_session.reset(ssh_new());
    if (!m_session) throw ChannelError("an SSH session could not be set up (out of memory)");
    configure(fd.get());
    // From the first ssh_connect on, the socket is the session's: libssh closes it on a socket error
    // or in ssh_free.
    fd.release();
    ssh_set_blocking(m_session.get(), 0);
    retry("the SSH handshake with " + m_endpoint, SSH_AGAIN, [&] { return ssh_connect(m_session.get()); });
    checkHostKey();
    authenticate();
    return {std::move(m_session), openShell()};
  }

 private:
  void option(ssh_options_e which, const void* value) {
    if (ssh_options_set(m_session.get(), which, value) != SSH_OK) {
      throw ChannelError("the SSH session to " + m_endpoint + " could not be set up: " + libsshError());
    }
  }

  void configure(int fd) {
    const unsigned int port = m_port;
    const int quiet = SSH_LOG_NOLOG;
    const bool noConfig = false;
    option(SSH_OPTIONS_HOST, m_target.host.c_str());  // names the host in the known-hosts file
    option(SSH_OPTIONS_PORT, &port);
    option(SSH_OPTIONS_USER, m_target.userName.c_str());
    option(SSH_OPTIONS_LOG_VERBOSITY, &quiet);
    // No ~/.ssh/config (a ProxyCommand, another host name) and no known-hosts file but the agent's.
    option(SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    option(SSH_OPTIONS_KNOWNHOSTS, m_options.knownHostsPath.c_str());
    option(SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");
    // Its folder stands in for ~/.ssh, which would need the home folder of whoever runs the agent.
    const std::string folder = std::filesystem::path(m_options.knownHostsPath).parent_path().string();
    option(SSH_OPTIONS_SSH_DIR, folder.empty() ? "." : folder.c_str());
    option(SSH_OPTIONS_FD, &fd);
  }

  std::string libsshError() const { return PrintableText(ssh_get_error(m_session.get())); }

  // Calls `call` until it gives something else than `again`, waiting for the socket between calls;
  // SSH_ERROR fails the step with libssh's reason.
  int retry(const std::string& step, int again, const std::function<int()>& call) {
    for (;;) {
      int rc = call();
      if (rc == SSH_ERROR) throw ChannelError(step + " failed: " + libsshError());
      if (rc != again) return rc;
      if (Clock::now() >= m_deadline) {
        throw ChannelError(step + " timed out after " + SecondsText(m_deadline - m_start) + " s");
      }
      // Handshake and login packets are small: what the socket did not take goes out with the next call.
      WaitFd(ssh_get_fd(m_session.get()), POLLIN, std::min(m_deadline, Clock::now() + kWaitSlice));
    }
  }

  int authRetry(const std::function<int()>& call) {
    return retry("the SSH login at " + m_endpoint, SSH_AUTH_AGAIN, call);
  }

  std::string fingerprint() {
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(m_session.get(), &key) != SSH_OK) return "key unreadable";
    KeyPtr owned(key);
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK)
      return "key unreadable";
    char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
    ssh_clean_pubkey_hash(&hash);
    std::string out = std::string(ssh_key_type_to_char(ssh_key_type(key))) + " " + (text ? text : "?");
    ssh_string_free_char(text);
    return out;
  }

  void checkHostKey() {
    const std::string file = PrintableText(m_options.knownHostsPath);
    std::lock_guard<std::mutex> lock(g_knownHostsMutex);
    switch (ssh_session_is_known_server(m_session.get())) {
      case SSH_KNOWN_HOSTS_OK:
        return;
      case SSH_KNOWN_HOSTS_CHANGED:
      case SSH_KNOWN_HOSTS_OTHER:
        throw ChannelError("host key of " + m_endpoint + " changed (" + fingerprint() +
                           "); remove its line from " + file + " if the change is expected");
      case SSH_KNOWN_HOSTS_UNKNOWN:
      case SSH_KNOWN_HOSTS_NOT_FOUND:
        if (!m_options.acceptNewHostKeys) {
          throw ChannelError("host key of " + m_endpoint +
                             " is not known (run the agent with --accept-new-host-keys to record it)");
        }
        if (ssh_session_update_known_hosts(m_session.get()) != SSH_OK) {
          throw ChannelError("host key of " + m_endpoint + " could not be recorded in " + file + ": " +
                             libsshError());
        }
        return;
      case SSH_KNOWN_HOSTS_ERROR:
      default:
        throw ChannelError("host key of " + m_endpoint + " could not be checked against " + file + ": " +
                           libsshError());
    }
  }

  void authenticate() {
    const uint8_t mode = m_target.sshAuthentication;
    int rc = authRetry([&] { return ssh_userauth_none(m_session.get(), nullptr); });
    if (rc == SSH_AUTH_SUCCESS) return;
    int methods = ssh_userauth_list(m_session.get(), nullptr);
    const int offered = methods;
    std::vector<std::string> notes;
    if (mode == 1 || mode == 2) {
      if (m_options.keyFiles.empty()) notes.push_back("no key file is configured");
      for (const std::string& path : m_options.keyFiles) {
        ssh_key key = nullptr;
        if (ssh_pki_import_privkey_file(path.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
          notes.push_back("key file " + PrintableText(path) +
                          " cannot be read (missing, or protected by a passphrase)");
          continue;
        }
        KeyPtr owned(key);
        if ((methods & SSH_AUTH_METHOD_PUBLICKEY) == 0) continue;
        rc = authRetry([&] { return ssh_userauth_publickey(m_session.get(), nullptr, key); });
        if (rc == SSH_AUTH_SUCCESS) return;
        if (rc == SSH_AUTH_PARTIAL) methods = ssh_userauth_list(m_session.get(), nullptr);
      }
    }
    if (mode == 0 || mode == 2) {
      if (methods & SSH_AUTH_METHOD_PASSWORD) {
        rc = authRetry(
            [&] { return ssh_userauth_password(m_session.get(), nullptr, m_target.password.c_str()); });
        if (rc == SSH_AUTH_SUCCESS) return;
      } else if (methods & SSH_AUTH_METHOD_INTERACTIVE) {
        if (interactive() == SSH_AUTH_SUCCESS) return;
      }
    }
    std::string text = "authentication refused for user " + PrintableText(m_target.userName) + " at " +
                       m_endpoint + " (methods the server offers: " + MethodsText(offered) + ")";
    for (const std::string& note : notes) text += "; " + note;
    throw ChannelError(text);
  }

  // Keyboard-interactive as devices use it for passwords: every hidden prompt gets the password. A
  // prompt that shows its answer asks for something else, which we do not have.
  int interactive() {
    for (int round = 0; round < 8; ++round) {
      int rc = authRetry([&] { return ssh_userauth_kbdint(m_session.get(), nullptr, nullptr); });
      if (rc != SSH_AUTH_INFO) return rc;
      const int prompts = ssh_userauth_kbdint_getnprompts(m_session.get());
      for (int i = 0; i < prompts; ++i) {
        char echo = 0;
        ssh_userauth_kbdint_getprompt(m_session.get(), static_cast<unsigned>(i), &echo);
        if (echo) return SSH_AUTH_DENIED;
        if (ssh_userauth_kbdint_setanswer(m_session.get(), static_cast<unsigned>(i),
                                          m_target.password.c_str()) < 0) {
          return SSH_AUTH_DENIED;
        }
      }
    }
    return SSH_AUTH_DENIED;
  }

  ChannelPtr openShell() {
    ChannelPtr channel(ssh_channel_new(m_session.get()));
    if (!channel) throw ChannelError("an SSH channel could not be set up: " + libsshError());
    const std::string step = "opening a shell at " + m_endpoint;
    retry(step, SSH_AGAIN, [&] { return ssh_channel_open_session(channel.get()); });
    retry(step, SSH_AGAIN, [&] {
      return ssh_channel_request_pty_size(channel.get(), kTerminalType, kTerminalColumns, kTerminalRows);
    });
    retry(step, SSH_AGAIN, [&] { return ssh_channel_request_shell(channel.get()); });
    return channel;
  }

  const Target& m_target;
  const ConnectOptions& m_options;
  const Clock::time_point m_deadline;
  const Clock::time_point m_start;
  const uint16_t m_port;
  const std::string m_endpoint;
  SessionPtr m_session;
};

}  // namespace

std::unique_ptr<Channel> SshChannel::open(const Target& target, const ConnectOptions& options,
                                          Clock::time_point deadline) {
  PrepareLibssh();
  auto [session, channel] = Opener(target, options, deadline).run();
  return std::unique_ptr<Channel>(new SshChannel(session.release(), channel.release()));
}

SshChannel::SshChannel(ssh_session_struct* session, ssh_channel_struct* channel)
    : m_session(session), m_channel(channel) {}

SshChannel::~SshChannel() { close(); }

void SshChannel::close() noexcept {
  if (m_channel != nullptr) ssh_channel_free(m_channel);
  if (m_session != nullptr) SessionFree()(m_session);
  m_channel = nullptr;
  m_session = nullptr;
}

void SshChannel::closedByDevice() { throw ChannelError("connection closed by the device"); }

void SshChannel::await(Clock::time_point until) {
  WaitFd(ssh_get_fd(m_session), POLLIN, std::min(until, Clock::now() + kWaitSlice));
}

std::string SshChannel::read(Clock::time_point deadline) {
  if (m_channel == nullptr) throw ChannelError("the connection to the device is already closed");
  PrepareLibssh();
  std::string out;
  char buffer[32 * 1024];
  for (;;) {
    // With a terminal the device's stderr comes on the terminal too; a stray stderr stream is output all the
    // same.
    for (int stream : {0, 1}) {
      while (out.size() < kReadLimit) {
        int n = ssh_channel_read_nonblocking(m_channel, buffer, sizeof buffer, stream);
        if (n > 0) {
          out.append(buffer, static_cast<std::size_t>(n));
          continue;
        }
        if (n == SSH_ERROR && out.empty()) closedByDevice();
        break;
      }
    }
    if (!out.empty()) return out;
    if (ssh_channel_is_eof(m_channel) || ssh_channel_is_closed(m_channel)) closedByDevice();
    const auto now = Clock::now();
    if (now >= deadline) return out;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    // libssh's own wait: it also sends what is queued (window adjustments) while it waits. Output on
    // the stderr stream does not end it, so it waits a slice at a time.
    const auto slice = std::min<std::chrono::milliseconds>(left, kWaitSlice);
    if (ssh_channel_poll_timeout(m_channel, static_cast<int>(slice.count()), 0) == SSH_ERROR)
      closedByDevice();
  }
}

void SshChannel::write(const std::string& bytes, Clock::time_point deadline) {
  if (m_channel == nullptr) throw ChannelError("the connection to the device is already closed");
  PrepareLibssh();
  const auto start = Clock::now();
  auto timedOut = [&] {
    throw ChannelError("the device took no input for " + SecondsText(deadline - start) + " s");
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (ssh_channel_is_closed(m_channel) || ssh_channel_is_eof(m_channel)) closedByDevice();
    const uint32_t chunk = static_cast<uint32_t>(std::min<std::size_t>(bytes.size() - done, 32 * 1024));
    int n = ssh_channel_write(m_channel, bytes.data() + done, chunk);
    if (n == SSH_ERROR) closedByDevice();
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // The device's window is full: it has not read what we sent.
    if (Clock::now() >= deadline) timedOut();
    await(deadline);
  }
  // libssh keeps what the socket did not take; it goes out under the same deadline.
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    int rc = ssh_blocking_flush(m_session, static_cast<int>(std::clamp<int64_t>(left, 0, 60000)));
    if (rc == SSH_OK) return;
    if (rc == SSH_ERROR) closedByDevice();
    if (Clock::now() >= deadline) timedOut();
  }
}

}  // namespace vantor_agent
