#pragma once
// A small blocking peer of the simulator over loopback TCP, speaking lynrpc frames, plus builders of the
// catalogue's requests. Every wait has a deadline; one client per test thread.
#include <arpa/inet.h>
#include <lynrpc/lynrpc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantor_sim {
namespace test {

using lynrpc::wire::Frame;
using lynrpc::wire::FrameKind;
using namespace std::chrono_literals;

class TestClient {
 public:
  // Throws when nothing listens on the port, so the simulator must have been started before. The
  // address is always loopback.
  explicit TestClient(uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      throw std::runtime_error("cannot connect to the simulator");
    }
  }
  ~TestClient() {
    if (m_fd >= 0) ::close(m_fd);
  }
  // The client owns its socket; a copy would close the same descriptor twice.
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  // Returns at once with the id to pass to replyTo(). Ids start at 1 and grow by one for each send
  // on this client.
  uint32_t send(const lynrpc::Message& m) {
    uint32_t id = ++m_lastId;
    sendRaw(lynrpc::wire::encode_frame(FrameKind::Request, id, m));
    return id;
  }

  // Sends the bytes as they are, so tests can also use it for broken frames. One ::send() may take
  // only part of the data, hence the loop.
  void sendRaw(const std::vector<uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // MSG_NOSIGNAL turns writing to a closed connection into an error; otherwise SIGPIPE would
      // end the whole test program.
      ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send failed");
      done += static_cast<std::size_t>(n);
    }
  }

  // The reply to `correlationId`; notifications that come first are kept for nextNotification().
  std::optional<Frame> replyTo(uint32_t correlationId, std::chrono::milliseconds timeout = 5s) {
    // The deadline is fixed once, so other frames arriving in the meantime do not extend the wait.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // Kept replies are searched before each read. A reply that arrived before the connection
      // closed is therefore still found, and a timeout of 0 looks only at what was already read.
      for (auto it = m_replies.begin(); it != m_replies.end(); ++it) {
        if (it->correlationId == correlationId) {
          // Taken out before the erase, which makes the iterator invalid.
          Frame f = std::move(*it);
          m_replies.erase(it);
          return f;
        }
      }
      if (!pump(deadline)) return std::nullopt;
    }
  }

  // Sends and waits for the matching reply, for at most the default five seconds, and throws if
  // none comes. Use send() where no reply is expected.
  Frame request(const lynrpc::Message& m) {
    auto reply = replyTo(send(m));
    if (!reply) throw std::runtime_error("no reply to " + m.get_request_name());
    return std::move(*reply);
  }

  std::optional<Frame> nextNotification(std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // Notifications are handed out in order of arrival, and those already kept are still available
    // after the connection has closed.
    while (m_notifications.empty()) {
      if (!pump(deadline)) return std::nullopt;
    }
    Frame f = std::move(m_notifications.front());
    m_notifications.pop_front();
    return f;
  }

  // Counts only frames that an earlier waiting call has read; 0 does not mean that none is on its
  // way.
  std::size_t pendingNotifications() const { return m_notifications.size(); }
  std::size_t pendingReplies() const { return m_replies.size(); }
  void dropNotifications() { m_notifications.clear(); }

  // True once the simulator closed the connection (within the deadline).
  bool waitClosed(std::chrono::milliseconds timeout = 5s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_eof) {
      // pump() returns false both at the deadline and at the end of the stream, so m_eof has to
      // tell the two apart. Frames that arrive before the close are still put into the queues.
      if (!pump(deadline) && !m_eof) return false;
    }
    return true;
  }

 private:
  // Reads once; false at the deadline or at the end of the stream.
  bool pump(std::chrono::steady_clock::time_point deadline) {
    if (m_eof) return false;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Less than a full millisecond is rounded to 0 and counts as expired. A negative value must
    // not reach poll(), which would then wait without limit.
    if (left.count() <= 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    uint8_t buf[65536];
    ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    // An orderly close gives 0 and a reset gives -1; both count as the end of the connection.
    if (n <= 0) {
      m_eof = true;
      return false;
    }
    // One read can hold several frames or just a part of one. The reader keeps the rest for the
    // next call, and the loop takes out every frame that is complete.
    m_reader.feed(buf, static_cast<std::size_t>(n));
    while (auto f = m_reader.next()) {
      // Whatever is not a notification is kept as a reply.
      if (f->kind == FrameKind::Notification) {
        m_notifications.push_back(std::move(*f));
      } else {
        m_replies.push_back(std::move(*f));
      }
    }
    // True means that bytes came in, not that a frame is complete; callers check their queue again
    // and go on.
    return true;
  }

  int m_fd = -1;
  uint32_t m_lastId = 0;
  bool m_eof = false;
  lynrpc::wire::FrameReader m_reader;
  std::deque<Frame> m_replies;
  std::deque<Frame> m_notifications;
};

// Request builders, members in catalogue order, all in group 1, message type 0.
inline lynrpc::Message request(const std::string& name) {
  lynrpc::Message m;
  m.set_request_name(name);
  m.set_msg_type(0);
  return m;
}

// The caller owns the returned array and must pass it to add_member_and_own(), which takes it
// over. The same holds for texts().
inline lynrpc::Tm_array* ids(const std::vector<uint32_t>& v) {
  auto* a = new lynrpc::Tm_array(lynrpc::TMV_UINT32);
  for (uint32_t x : v) a->add_member(x);
  return a;
}

inline lynrpc::Tm_array* texts(const std::vector<std::string>& v) {
  auto* a = new lynrpc::Tm_array(lynrpc::TMV_STRING);
  for (const auto& x : v) a->add_member(x);
  return a;
}

// `type` is the SessionType inside the nested struct. The two secrets are parameters so that tests
// can look for their exact text or leave one empty.
inline lynrpc::Message configSession(uint32_t id, const std::string& name, uint8_t type,
                                     const std::string& password = "secret",
                                     const std::string& privileged = "enable-secret") {
  // The null marks the end of the list, since clear() is given no count.
  static const char* const kNames[] = {"SessionType",       "SessionStatus", "Port",
                                       "UserName",          "Password",      "SshVersion",
                                       "SshAuthentication", "IsSimulated",   nullptr};
  auto m = request("Dut_1.ConfigSession");
  m.add_member(1, "SessionId", id);
  m.add_member(1, "SessionName", name);
  // Texts are wrapped in std::string because a bare literal would rather convert to bool than to a
  // string class.
  m.add_member(1, "SessionProfile", std::string("common_telnet_"));
  m.add_member(1, "StartSessionTestCaseFile", std::string("/t/Vexor/telnetconnection.vxtc"));
  m.add_member(1, "StopSessionTestCaseFile", std::string("/t/Vexor/stopconnection.vxtc"));
  m.add_member(1, "HostName", std::string("10.0.0.7"));
  auto* config = new lynrpc::Tm_prenamed_struct();
  config->clear(kNames);
  // Members are set by their index in kNames: 2 is Port, 4 is Password. The C++ type of each value
  // decides the type that is sent, so the explicit uint8_t and uint16_t matter.
  config->add_member(0, type);
  config->add_member(1, uint8_t{0});
  config->add_member(2, uint16_t{23});
  config->add_member(3, std::string("admin"));
  config->add_member(4, password);
  config->add_member(5, uint8_t{0});
  config->add_member(6, uint8_t{0});
  config->add_member(7, false);
  m.add_member_and_own(1, "SessionConfig", config);
  m.add_member(1, "PrivilegedPassword", privileged);
  return m;
}

// Both lists are sent as given; their lengths are not compared here.
inline lynrpc::Message configPorts(uint32_t id, const std::vector<uint32_t>& portIds,
                                   const std::vector<std::string>& names) {
  auto m = request("Dut_1.ConfigPorts");
  m.add_member(1, "SessionId", id);
  m.add_member(1, "TestCaseFile", std::string("/t/DemoDUT/getallports.vxtc"));
  m.add_member_and_own(1, "PortIdList", ids(portIds));
  m.add_member_and_own(1, "PortList", texts(names));
  return m;
}

// StartSession, StopSession: SessionId, WaitTime.
inline lynrpc::Message sessionRequest(const std::string& name, uint32_t id) {
  auto m = request(name);
  m.add_member(1, "SessionId", id);
  m.add_member(1, "WaitTime", uint16_t{30});
  return m;
}

inline lynrpc::Message deleteSession(uint32_t id) {
  auto m = request("Dut_1.DeleteSession");
  m.add_member(1, "SessionId", id);
  return m;
}

// Declares the session and starts it, as a connect does before any command runs on the device.
inline void connectSession(TestClient& c, uint32_t id, const std::string& name, uint8_t type = 0) {
  for (const lynrpc::Message& m : {configSession(id, name, type), sessionRequest("Dut_1.StartSession", id)}) {
    if (!c.request(m).message.get_member_bool(1, "Return"))
      throw std::runtime_error(m.get_request_name() + " of session " + name + " failed");
  }
}

// Reset, CustomizedCommand, GetAllPorts: SessionId, TestCaseFile, WaitTime.
inline lynrpc::Message testCaseRequest(const std::string& name, uint32_t id, const std::string& file) {
  auto m = request(name);
  m.add_member(1, "SessionId", id);
  m.add_member(1, "TestCaseFile", file);
  m.add_member(1, "WaitTime", uint16_t{30});
  return m;
}

// LoadConfig (`load`) or WriteConfig: the device fetches or stores `file` on the file server at `ipAddr`.
inline lynrpc::Message configTransfer(bool load, uint32_t id, const std::string& ipAddr,
                                      const std::string& file, uint16_t waitTime) {
  auto m = request(load ? "Dut_1.LoadConfig" : "Dut_1.WriteConfig");
  m.add_member(1, "SessionId", id);
  m.add_member(1, "TestCaseFile", std::string(load ? "/t/load.vxtc" : "/t/write.vxtc"));
  m.add_member(1, load ? "SourceFrom" : "DestLocation", uint8_t{0});
  m.add_member(1, "IpAddr", ipAddr);
  m.add_member(1, load ? "SourceFileName" : "FileNameToSave", file);
  if (load) m.add_member(1, "ActiveImmediately", false);
  m.add_member(1, "WaitTime", waitTime);
  return m;
}

inline lynrpc::Message loadConfig(uint32_t id, const std::string& ipAddr, const std::string& file,
                                  uint16_t waitTime = 30) {
  return configTransfer(true, id, ipAddr, file, waitTime);
}

inline lynrpc::Message writeConfig(uint32_t id, const std::string& ipAddr, const std::string& file) {
  return configTransfer(false, id, ipAddr, file, 30);
}

inline lynrpc::Message runRecordedFile(uint32_t id, const std::string& workspace, const std::string& file) {
  auto m = request("Dut_1.RunRecordedFile");
  m.add_member(1, "SessionId", id);
  m.add_member(1, "Workspace", workspace);
  m.add_member(1, "TestCaseFile", file);
  m.add_member(1, "WaitTime", uint16_t{30});
  return m;
}

inline lynrpc::Message getPortStatus(uint32_t id, const std::vector<uint32_t>& portIds) {
  // The port list is added last, so it follows WaitTime.
  auto m = testCaseRequest("Dut_1.GetPortStatus", id, "/t/DemoDUT/portstatus.vxtc");
  m.add_member_and_own(1, "PortIdList", ids(portIds));
  return m;
}

// Three numbers of the same type stand side by side here, and the compiler will not notice a swap:
// notifier, interval in milliseconds, then session.
inline lynrpc::Message requestPortStats(uint32_t notifier, uint32_t interval, uint32_t id,
                                        const std::vector<uint32_t>& portIds) {
  auto m = request("Dut_1.RequestPortStatsNotification");
  m.add_member(1, "asyncNotifierId", notifier);
  m.add_member(1, "asyncNotifierIntervalMsec", interval);
  m.add_member(1, "SessionId", id);
  m.add_member(1, "TestCaseFile", std::string("/t/DemoDUT/portstats.vxtc"));
  m.add_member_and_own(1, "PortIdList", ids(portIds));
  return m;
}

inline lynrpc::Message requestPolling(uint32_t notifier, uint32_t interval, uint32_t id,
                                      const std::string& file) {
  auto m = request("Dut_1.RequestPollingNotification");
  m.add_member(1, "asyncNotifierId", notifier);
  m.add_member(1, "asyncNotifierIntervalMsec", interval);
  m.add_member(1, "SessionId", id);
  m.add_member(1, "TestCaseFile", file);
  return m;
}

// The notifier id alone names the subscription; no session is sent. `name` chooses which kind of
// delete request it is.
inline lynrpc::Message deleteSubscription(const std::string& name, uint32_t notifier) {
  auto m = request(name);
  m.add_member(1, "asyncNotifierId", notifier);
  return m;
}

// "Name:type" of each member in order, all of which must be in group 1.
inline std::vector<std::string> memberSignature(const lynrpc::Message& m) {
  std::vector<std::string> out;
  for (const auto& member : m.members()) {
    std::string s = member.name + ":" + lynrpc::tm_type_name(member.value.type());
    if (member.value.type() == lynrpc::TMV_ARRAY) {
      s += "<" + lynrpc::tm_type_name(member.value.as_array().get_value_type()) + ">";
    }
    // A member of another group does not throw; it gets a suffix such as "@2", so the comparison
    // with the expected list fails and shows where it was.
    if (member.group != 1) s += "@" + std::to_string(member.group);
    out.push_back(s);
  }
  return out;
}

// Reads an array of texts from group 1 in its own order; an empty array gives an empty list.
inline std::vector<std::string> textList(const lynrpc::Message& m, const std::string& name) {
  std::vector<std::string> out;
  const auto& a = m.get_member_array(1, name);
  for (int i = 0; i < a.get_member_count(); ++i) out.push_back(a.get_member_string(i));
  return out;
}

inline std::vector<uint32_t> u32List(const lynrpc::Message& m, const std::string& name) {
  std::vector<uint32_t> out;
  const auto& a = m.get_member_array(1, name);
  for (int i = 0; i < a.get_member_count(); ++i) out.push_back(a.get_member_uint32(i));
  return out;
}

// Apart from u32List() because each element type has its own getter; the array must really hold
// uint16 values.
inline std::vector<uint16_t> u16List(const lynrpc::Message& m, const std::string& name) {
  std::vector<uint16_t> out;
  const auto& a = m.get_member_array(1, name);
  for (int i = 0; i < a.get_member_count(); ++i) out.push_back(a.get_member_uint16(i));
  return out;
}

}  // namespace test
}  // namespace vantor_sim
