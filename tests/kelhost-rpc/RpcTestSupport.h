/*
 * Records replies and notifications as they are delivered, so that a test can wait for them and
 * then inspect them. CReceiver stores a Call per delivery under its mutex and signals; the test
 * blocks in WaitFor and takes a copy through Calls. The message builders put a Seq into the
 * message, by which a delivery can be matched to what was sent.
 */
#pragma once
// Helpers shared by the RPC test files: a delegate target that records its calls, request builders.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/Messenger.h"
#include "kelhost/RpcManager.h"
#include "kelhost/TaskManager.h"
#include "lynrpc/lynrpc.h"

namespace rpctest {

using kel::framework::CRpcManager;
using kel::framework::Messenger;
using kel::framework::ResponseDelegate;

struct Call {
  uint16_t status;
  lynrpc::Message message;
  void* context;
  bool heldTaskHold;
  std::thread::id thread;
};

// Target of reply and notification delegates; thread-safe.
class CReceiver {
 public:
  void OnMessage(uint16_t status, lynrpc::Message* message, void* context) {
    // Built before the lock is taken, on the delivering thread: the hold flag and thread id would
    // mean nothing if sampled by the test later. A null message is recorded as an empty one.
    Call call{status, message ? *message : lynrpc::Message(), context,
              kel::framework::CTaskManager::Instance().IsHeldByCurrentThread(), std::this_thread::get_id()};
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
    m_changed.notify_all();
  }
  ResponseDelegate Delegate() { return kel::framework::MakeDelegate(this, &CReceiver::OnMessage); }

  // Returns false on timeout. Extra deliveries also satisfy it, so a test for an exact number must
  // check Count afterwards.
  bool WaitFor(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_calls.size() >= count; });
  }
  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
  }
  std::size_t Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.size();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Call> m_calls;
};

inline lynrpc::Message Request(const std::string& name, uint32_t seq = 0) {
  lynrpc::Message m;
  m.set_msg_type(0);
  m.set_request_name(name);
  m.add_member(1, "Seq", seq);
  return m;
}

inline lynrpc::Message Notification(const std::string& name, uint32_t notifierId, uint32_t seq) {
  lynrpc::Message m;
  m.set_request_name(name);
  m.add_member(1, "asyncNotifierId", notifierId);
  m.add_member(1, "Seq", seq);
  return m;
}

// Removes a system-configuration key when the test ends.
class CScopedKey {
 public:
  CScopedKey(const std::string& name, const std::string& value) : m_name(name) {
    kel::framework::KelSystemConfiguration::AddKey(name, value);
  }
  ~CScopedKey() { kel::framework::KelSystemConfiguration::RemoveKey(m_name); }

 private:
  std::string m_name;
};

}  // namespace rpctest
