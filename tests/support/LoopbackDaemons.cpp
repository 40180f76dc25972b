#include "support/LoopbackDaemons.h"

#include <crypt.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace edc_test_support {

namespace {

std::atomic<int> g_counter{0};

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string RandomText(std::size_t length) {
  static const char kAlphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += kAlphabet[pick(device)];
  return text;
}

// The numbers in the third field of a passwd or group file.
std::set<long> IdsIn(const std::string& text) {
  std::set<long> ids;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string name, password, id;
    if (std::getline(fields, name, ':') && std::getline(fields, password, ':') &&
        std::getline(fields, id, ':')) {
      ids.insert(std::atol(id.c_str()));
    }
  }
  return ids;
}

std::string WriteCopy(const TempDir& dir, const std::string& name, const std::string& text, mode_t mode) {
  const std::string path = dir.Write("logins/" + name, text);
  if (chmod(path.c_str(), mode) != 0) Fail("chmod " + path);
  return path;
}

int RunProgram(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) Fail("spawn " + argv[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

uint16_t PortOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) Fail("getsockname");
  return ntohs(address.sin_port);
}

int LoopbackListener(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 128) != 0) {
    int error = errno;
    ::close(fd);
    errno = error;
    Fail("listen on 127.0.0.1:" + std::to_string(port));
  }
  return fd;
}

// Everything the namespace's first process needs, made before clone(): after it, the child of a
// threaded process may only make system calls.
struct ChildPlan {
  std::vector<std::string> argvText;
  std::vector<char*> argv;
  std::vector<BindMount> mounts;
  int logFd = -1;
  int nullFd = -1;
  int listenFd = -1;
};

// Into the daemon's log, with the reason; no allocation.
[[noreturn]] void ChildFail(const char* what, const char* detail = "") {
  const char* reason = strerrorname_np(errno);  // a static table, unlike strerror
  if (reason == nullptr) reason = "unknown error";
  for (const char* part : {what, detail, ": ", reason, "\n"}) (void)!write(2, part, strlen(part));
  _exit(127);
}

void AcceptLoop(ChildPlan& plan) {
  for (;;) {
    int connection = accept4(3, nullptr, nullptr, 0);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (connection < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      ChildFail("accept");
    }
    pid_t pid = fork();
    if (pid == 0) {
      dup2(connection, 0);
      dup2(connection, 1);
      dup2(connection, 2);
      close_range(3, ~0U, 0);
      execve(plan.argv[0], plan.argv.data(), environ);
      _exit(127);
    }
    ::close(connection);
  }
}

int ChildMain(void* arg) {
  ChildPlan& plan = *static_cast<ChildPlan*>(arg);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  dup2(plan.nullFd, 0);
  dup2(plan.logFd, 1);
  dup2(plan.logFd, 2);
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ChildFail("mount --make-rprivate /");
  if (mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) ChildFail("mount tmpfs /run");
  if (mkdir("/run/sshd", 0755) != 0) ChildFail("mkdir /run/sshd");
  if (mount("tmpfs", "/var/log", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0)
    ChildFail("mount tmpfs /var/log");
  for (const BindMount& bind : plan.mounts) {
    if (mount(bind.source.c_str(), bind.target.c_str(), nullptr, MS_BIND, nullptr) != 0)
      ChildFail("bind mount over ", bind.target.c_str());
  }
  if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) ChildFail("mount proc");
  if (plan.listenFd >= 0) {
    if (dup2(plan.listenFd, 3) < 0) ChildFail("dup2 listen socket");
    close_range(4, ~0U, 0);
    const char ready[] = "accept loop ready\n";
    (void)!write(2, ready, sizeof ready - 1);
    AcceptLoop(plan);
  }
  close_range(3, ~0U, 0);
  execve(plan.argv[0], plan.argv.data(), environ);
  ChildFail("execve ", plan.argv[0]);
}

}  // namespace

std::string DaemonsUnavailableReason() {
  if (geteuid() != 0)
    return "needs root: the login daemons run in namespaces of their own with private mounts";
  for (const char* program : {"/usr/sbin/sshd", "/usr/sbin/telnetd", "/usr/bin/ssh-keygen", "/bin/login"}) {
    if (access(program, X_OK) != 0) return std::string("needs ") + program;
  }
  return {};
}

TestLogin::TestLogin(const TempDir& dir)
    : m_name("edc" + std::to_string(getpid()) + "x" + std::to_string(g_counter++)),
      m_password(RandomText(20)) {
  const std::string passwd = ReadFile("/etc/passwd");
  const std::string group = ReadFile("/etc/group");
  std::set<long> taken = IdsIn(passwd);
  for (long id : IdsIn(group)) taken.insert(id);
  long id = 42000;
  while (taken.count(id) != 0) ++id;
  m_uid = static_cast<uid_t>(id);
  m_gid = static_cast<gid_t>(id);

  // The daemons run as root but log the user in: the folders on the way to the home must let it pass.
  if (chmod(dir.Root().c_str(), 0711) != 0) Fail("chmod " + dir.Root());
  m_home = dir.MakeDir("home/" + m_name);
  chmod(dir.Path("home").c_str(), 0711);
  if (chown(m_home.c_str(), m_uid, m_gid) != 0 || chmod(m_home.c_str(), 0700) != 0) Fail("chown " + m_home);

  const char* salt = crypt_gensalt("$6$", 0, nullptr, 0);
  if (salt == nullptr) Fail("crypt_gensalt");
  crypt_data data{};
  const char* hash = crypt_r(m_password.c_str(), salt, &data);
  if (hash == nullptr || hash[0] == '*') Fail("crypt");

  const std::string id_text = std::to_string(id);
  m_mounts = {
      {WriteCopy(dir, "passwd",
                 passwd + m_name + ":x:" + id_text + ":" + id_text + "::" + m_home + ":/bin/sh\n", 0644),
       "/etc/passwd"},
      {WriteCopy(dir, "shadow", ReadFile("/etc/shadow") + m_name + ":" + hash + ":19000:0:99999:7:::\n",
                 0600),
       "/etc/shadow"},
      {WriteCopy(dir, "group", group + m_name + ":x:" + id_text + ":\n", 0644), "/etc/group"},
  };
}

void TestLogin::AuthorizeKey(const std::string& publicKeyFile) const {
  const std::string folder = m_home + "/.ssh";
  mkdir(folder.c_str(), 0700);
  const std::string file = folder + "/authorized_keys";
  std::ofstream(file, std::ios::app) << ReadFile(publicKeyFile);
  if (chown(folder.c_str(), m_uid, m_gid) != 0 || chown(file.c_str(), m_uid, m_gid) != 0)
    Fail("chown " + file);
  chmod(file.c_str(), 0600);
}

NamespacedProcess::NamespacedProcess(const std::vector<std::string>& argv,
                                     const std::vector<BindMount>& mounts, const std::string& logPath,
                                     int listenFd) {
  ChildPlan plan;
  plan.argvText = argv;
  for (std::string& arg : plan.argvText) plan.argv.push_back(arg.data());
  plan.argv.push_back(nullptr);
  plan.mounts = mounts;
  plan.listenFd = listenFd;
  plan.logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  plan.nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (plan.logFd < 0 || plan.nullFd < 0) Fail("open " + logPath);
  std::vector<char> stack(256 * 1024);
  m_pid = clone(&ChildMain, stack.data() + stack.size(), CLONE_NEWPID | CLONE_NEWNS | SIGCHLD, &plan);
  int error = errno;
  ::close(plan.logFd);
  ::close(plan.nullFd);
  errno = error;
  if (m_pid < 0) Fail("clone a PID and mount namespace");
}

void NamespacedProcess::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  // The first process of a PID namespace is reaped only after every other process in it is gone.
  while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  m_pid = -1;
}

bool NamespacedProcess::Exited() {
  if (m_pid <= 0) return true;
  if (waitpid(m_pid, nullptr, WNOHANG) != m_pid) return false;
  m_pid = -1;
  return true;
}

std::string SshDaemon::ConfigText(const std::string& hostKey, uint16_t port, const std::string& user,
                                  SshLogins logins) {
  std::string text;
  text += "ListenAddress 127.0.0.1:" + std::to_string(port) + "\n";
  text += "HostKey " + hostKey + "\n";
  text += "PidFile none\n";
  if (logins == SshLogins::KeyboardInteractiveAndKey) {
    text += "UsePAM yes\nPasswordAuthentication no\nKbdInteractiveAuthentication yes\n";
  } else {
    text += "UsePAM no\nPasswordAuthentication yes\nKbdInteractiveAuthentication no\n";
  }
  text += "PubkeyAuthentication yes\nAuthorizedKeysFile .ssh/authorized_keys\nStrictModes no\n";
  text += "PermitRootLogin no\nAllowUsers " + user + "\n";
  // Many logins at once from one test: sshd would drop unauthenticated connections beyond 10.
  text += "MaxStartups 500\nLoginGraceTime 60\n";
  text += "UseDNS no\nPrintMotd no\nPrintLastLog no\nLogLevel INFO\n";
  return text;
}

SshDaemon::SshDaemon(const TempDir& dir, const TestLogin& login, uint16_t port, SshLogins logins) {
  const std::string folder = dir.MakeDir("sshd-" + std::to_string(g_counter++));
  const std::string hostKey = folder + "/host_ed25519";
  if (RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", hostKey}) != 0) {
    throw std::runtime_error("ssh-keygen failed for " + hostKey);
  }
  m_log = folder + "/sshd.log";
  const std::string config = folder + "/sshd_config";
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A free port can be taken between the probe and sshd's bind, and a port given back by a daemon
  // killed a moment ago can still be held: try again until the bound.
  while (std::chrono::steady_clock::now() < limit) {
    m_port = port != 0 ? port : UnusedLoopbackPort();
    std::ofstream(config, std::ios::trunc) << ConfigText(hostKey, m_port, login.Name(), logins);
    std::ofstream(m_log, std::ios::trunc);
    m_process = std::make_unique<NamespacedProcess>(
        std::vector<std::string>{"/usr/sbin/sshd", "-D", "-e", "-f", config}, login.Mounts(), m_log);
    const std::string ready = "Server listening on 127.0.0.1 port " + std::to_string(m_port);
    while (std::chrono::steady_clock::now() < limit && !m_process->Exited()) {
      if (Log().find(ready) != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_process.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  throw std::runtime_error("sshd did not start on 127.0.0.1:" + std::to_string(m_port) + "; its log:\n" +
                           Log());
}

TelnetDaemon::TelnetDaemon(const TempDir& dir, const TestLogin& login) {
  const std::string folder = dir.MakeDir("telnetd-" + std::to_string(g_counter++));
  m_log = folder + "/telnetd.log";
  int listener = LoopbackListener(0);
  m_port = PortOf(listener);
  try {
    m_process = std::make_unique<NamespacedProcess>(std::vector<std::string>{"/usr/sbin/telnetd", "-h"},
                                                    login.Mounts(), m_log, listener);
  } catch (...) {
    ::close(listener);
    throw;
  }
  ::close(listener);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < limit && !m_process->Exited()) {
    if (Log().find("accept loop ready") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the telnet accept loop did not start; its log:\n" + Log());
}

std::string MakeKeyPair(const TempDir& dir, const std::string& name) {
  const std::string path = dir.Path(name);
  if (RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", name, "-f", path}) != 0) {
    throw std::runtime_error("ssh-keygen failed for " + path);
  }
  return path;
}

uint16_t UnusedLoopbackPort() {
  int fd = LoopbackListener(0);
  uint16_t port = PortOf(fd);
  ::close(fd);
  return port;
}

}  // namespace edc_test_support
