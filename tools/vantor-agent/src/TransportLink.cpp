#include "TransportLink.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>

#include "testcase/PromptSet.h"
#include "testcase/Runner.h"
#include "testcase/Terminal.h"
#include "testcase/TestCase.h"
#include "testcase/XmlTree.h"
#include "transport/Connect.h"

namespace vantor_agent {

namespace {

constexpr uint8_t kTelnet = 0;

void logLine(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::cerr << "vantor-agent: " << line << std::endl;
}

// The whole seconds left until the deadline, at least one.
std::chrono::seconds secondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now() +
                                                                     std::chrono::milliseconds(999));
  return std::max(left, std::chrono::seconds(1));
}

class TransportLink : public DeviceLink {
 public:
  explicit TransportLink(LinkOptions options) : m_options(std::move(options)) {}
  ~TransportLink() override { close(); }

  void open(const vantor_sim::SessionEntry& s, Clock::time_point deadline) override {
    close();
    m_session = s.name.empty() ? s.host : s.name;
    try {
      m_prompts = s.profile.empty() ? PromptSet() : PromptSet::load(s.profile);
    } catch (const ProfileError& e) {
      throw ChannelError(std::string("the session profile cannot be read: ") + e.what());
    }
    Target target{s.name, s.host, s.port, s.userName, s.password, s.sshAuthentication};
    ConnectOptions connect{m_options.knownHosts, m_options.acceptNewHostKeys, m_options.keyFiles};
    m_channel = OpenChannel(s.type, target, connect, deadline);
    m_terminal = std::make_unique<Terminal>(*m_channel);
    if (s.type == kTelnet) {
      Bounds bounds;
      bounds.waitTime = secondsLeft(deadline);
      bounds.deadline = deadline;
      bounds.stepTimeout = bounds.waitTime;
      RunResult login = Login(*m_terminal, s.userName, s.password, m_prompts, bounds, logLine);
      if (!login.ok) {
        close();
        throw ChannelError(login.error);
      }
    }
    logLine("session " + m_session + ": connected to " + s.host);
  }

  bool isOpen() const override { return m_terminal && m_terminal->closedReason().empty(); }

  RunResult run(const std::string& file, const Values& values, Clock::time_point deadline) override {
    if (!isOpen()) return Failed("session " + m_session + ": not connected");
    RunResult result;
    try {
      TestCase testCase = TestCase::load(file);
      Bounds bounds;
      bounds.waitTime = secondsLeft(deadline);
      bounds.deadline = deadline;
      Runner runner(*m_terminal, m_prompts, logLine);
      result = runner.run(testCase, values, bounds);
    } catch (const TestCaseError& e) {
      result = Failed(e.what());
    } catch (const ChannelError& e) {
      result = Failed(e.what());
    }
    if (!isOpen()) close();
    if (!result.ok) result.error = "session " + m_session + ": " + result.error;
    return result;
  }

  bool names(const std::string& file, const std::string& placeholder) const override {
    try {
      return TestCase::load(file).names(placeholder);
    } catch (const TestCaseError&) {
      return false;
    }
  }

  void close() noexcept override {
    m_terminal.reset();
    if (m_channel) m_channel->close();
    m_channel.reset();
  }

 private:
  LinkOptions m_options;
  std::string m_session;
  PromptSet m_prompts;
  std::unique_ptr<Channel> m_channel;
  std::unique_ptr<Terminal> m_terminal;
};

}  // namespace

std::unique_ptr<DeviceLink> MakeTransportLink(const LinkOptions& options) {
  return std::make_unique<TransportLink>(options);
}

std::string ReplaySessionOf(const std::string& file) {
  try {
    const XmlDocument doc = ParseXml(ReadXmlFile(file, file), file);
    const std::string* session = doc.root.attribute("session");
    return session ? *session : std::string();
  } catch (const XmlError& e) {
    throw std::runtime_error(std::string("the replay cannot be read: ") + e.what());
  }
}

void PrepareHome(const std::string& home, const std::string& knownHosts) {
  if (::mkdir(home.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot make the agent's folder " + home + ": " + std::strerror(errno));
  struct stat st{};
  const std::string folder = knownHosts.substr(0, knownHosts.rfind('/'));
  if (knownHosts.find('/') != std::string::npos && ::stat(folder.c_str(), &st) != 0)
    throw std::runtime_error("the folder of the known-hosts file " + knownHosts + " does not exist");
}

}  // namespace vantor_agent
