/*
 * Runs the simulated device as a TCP server whose one I/O thread accepts peers, reads frames and
 * sends replies and notifications. A request is recorded, kept for waiting callers, then answered
 * by the back end if one is set, else by DeviceVantor under stateMutex. That outcome goes through
 * deliver, which can delay it, replace it with a fault or close the connection; a file transfer
 * first runs on a worker thread and returns by asio::post. Callers on other threads reach shared
 * data through mutexes and atomics. The back end must be chosen before start.
 */
#include "vantor_sim/Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <cerrno>
#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "Connection.h"
#include "DeviceVantor.h"
#include "MessageConvert.h"
#include "Recorder.h"
#include "RefusedPeer.h"
#include "WireFault.h"
#include "vantor_sim/FileTransfer.h"

namespace vantor_sim {

namespace asio = boost::asio;
using asio::ip::tcp;
using lynrpc::wire::FrameKind;

// Holds the server's whole state; connections call it back as their owner, and a back end answers
// through it. The members for the I/O thread have no lock: start touches them before that thread
// exists, and stop after joining it.
struct Simulator::Impl : ConnectionOwner, ReplySink {
  // I/O thread only, except where said.
  std::unique_ptr<asio::io_context> io;
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> acceptRetry;
  std::thread thread;
  int reserveFd = -1;                    // kept for refuseWaitingPeers
  std::shared_ptr<RefusedPeer> refused;  // the peer accepted on the reserve, while it is answered
  // Counts on across stop and start, so a later connection does not reuse an id. RefusedPeer gives
  // its connection 0, which is outside this range.
  uint64_t nextConnection = 1;
  std::map<uint64_t, std::shared_ptr<Connection>> connections;
  // The timer stored here is the current one for its key; a handler that holds a different timer
  // can tell that it was replaced.
  std::map<SubKey, std::shared_ptr<asio::steady_timer>> subscriptionTimers;
  // Kept so that shutdownOnIo can cancel replies still waiting out their delay.
  std::set<std::shared_ptr<asio::steady_timer>> delayTimers;

  // Any thread.
  std::atomic<bool> isRunning{false};
  std::atomic<uint16_t> boundPort{0};
  std::atomic<std::size_t> liveConnections{0};
  std::string host;  // controlling thread

  mutable std::mutex stateMutex;  // guards vantor
  DeviceVantor vantor;
  // Answers in place of the simulated device when set; set only while stopped.
  std::shared_ptr<Backend> backend;

  mutable std::mutex scenarioMutex;
  // Replaced as a whole and not edited, so a request keeps working on the pointer it took while
  // setScenario installs another.
  std::shared_ptr<const Scenario> scenario = std::make_shared<Scenario>();

  Recorder recorder;

  // The device's file transfers. transferMutex guards the address, the records and the workers.
  mutable std::mutex transferMutex;
  FileServerAddress fileServers;  // empty host: the request's IpAddr on the standard ports
  std::vector<TransferRecord> transfers;
  // The flag is set as the thread's last step, so once it is true a join has next to nothing to
  // wait for.
  std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> workers;  // with "finished"
  std::atomic<bool> aborting{false};

  // Ends the transfers in flight and joins their threads. Controlling thread, after the I/O thread ended.
  void joinWorkers() {
    // Raised before the joins because running transfers were given this flag, and lowered
    // afterwards so that transfers after a restart are not aborted.
    aborting = true;
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> done;
    {
      // The list is taken out under the lock but joined outside it, since a worker still needs
      // transferMutex to store its record.
      std::lock_guard<std::mutex> lock(transferMutex);
      done.swap(workers);
    }
    for (auto& w : done) w.first.join();
    aborting = false;
  }

  mutable std::mutex rxMutex;  // guards rx and errors
  // Signalled for received frames and for finished transfers alike; each waiter checks its own
  // condition under rxMutex.
  mutable std::condition_variable rxChanged;
  std::vector<ReceivedMessage> rx;
  bool keepReceived = true;
  std::vector<std::string> errors;

  std::shared_ptr<const Scenario> currentScenario() const {
    std::lock_guard<std::mutex> lock(scenarioMutex);
    return scenario;
  }

  // Takes rxMutex, so the caller must not hold it.
  void logError(const std::string& text) {
    std::cerr << "vantor-sim: " << text << std::endl;
    std::lock_guard<std::mutex> lock(rxMutex);
    errors.push_back(text);
  }

  // Keeps the chain of accepts going: a success starts the next one at once, a failure after 100
  // ms. Closing the acceptor ends the chain.
  void accept() {
    acceptor->async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
      if (!acceptor->is_open() || ec == asio::error::operation_aborted) return;
      if (ec) {
        if (ec == asio::error::no_descriptors || ec.value() == ENFILE) {
          refuseWaitingPeers(ec);
        } else {
          std::cerr << "vantor-sim: accept failed: " << ec.message() << std::endl;
        }
        // Try again shortly instead of spinning.
        acceptRetry->expires_after(std::chrono::milliseconds(100));
        acceptRetry->async_wait([this](const boost::system::error_code& e) {
          if (!e && acceptor->is_open()) accept();
        });
        return;
      }
      // The map holds a strong reference, while delayed replies and transfers hold weak ones, so
      // pending work does not keep a departed peer alive.
      auto c = std::make_shared<Connection>(*this, std::move(socket), nextConnection++);
      connections[c->id()] = c;
      ++liveConnections;
      c->startReading();
      accept();
    });
  }

  // Out of descriptors, a waiting peer would sit in the backlog with its requests unanswered until they
  // time out. The reserve descriptor is given up to accept one waiting peer and answer its requests with the
  // reason before closing it, so it hears which limit was met; the others wait their turn, and accepting
  // goes on, since the process may be short of descriptors only for a while.
  void refuseWaitingPeers(const boost::system::error_code& ec) {
    if (refused) return;  // the reserve serves one refused peer at a time
    // Closing the reserve frees the one descriptor that accept4 needs below.
    if (reserveFd >= 0) ::close(reserveFd);
    reserveFd = -1;
    const int listener = acceptor->native_handle();
    // Only a peer already waiting: poll first, so an empty backlog never blocks the I/O thread.
    pollfd p{listener, POLLIN, 0};
    const int fd = ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)
                       ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)
                       : -1;
    boost::system::error_code assigned;
    tcp::socket socket(*io);
    if (fd >= 0) socket.assign(acceptor->local_endpoint().protocol(), fd, assigned);
    // Either no peer was accepted, or asio did not take the descriptor and it is still ours to
    // close. The reserve is reopened for the next attempt.
    if (fd < 0 || assigned) {
      if (fd >= 0) ::close(fd);
      reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      return;
    }
    logError("accept failed: " + ec.message() + "; a waiting peer is told so and closed");
    // The callback runs after the peer's connection has closed, so a descriptor is free to become
    // the reserve again. Until then, refused being set blocks a second attempt.
    refused =
        RefusedPeer::start(*io, std::move(socket),
                           "vantor-sim cannot take the connection: accept failed: " + ec.message(), [this] {
                             refused.reset();
                             reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                           });
  }

  void onFrame(Connection& c, lynrpc::wire::Frame frame) override {
    const auto arrivedAt = std::chrono::steady_clock::now();
    // Recording and conversion must come before the message is moved into rx below.
    recorder.write(c.id(), frame);
    const bool isRequest = frame.kind == FrameKind::Request;
    SimMessage request;
    if (isRequest) request = fromMessage(frame.message);
    {
      std::lock_guard<std::mutex> lock(rxMutex);
      if (keepReceived) {
        rx.push_back(
            ReceivedMessage{c.id(), frame.kind, frame.correlationId, std::move(frame.message), arrivedAt});
      }
    }
    rxChanged.notify_all();
    if (!isRequest) return;  // replies and notifications from a peer need no answer
    // A back end answers through reply, possibly later and from another thread, so nothing is sent
    // here.
    if (backend) {
      backend->request(c.id(), frame.correlationId, request);
      return;
    }

    auto snapshot = currentScenario();
    Outcome out;
    {
      // The lock must end before the timers are touched: startSubscription leads to schedule,
      // which takes stateMutex again, and the mutex is not recursive.
      std::lock_guard<std::mutex> lock(stateMutex);
      out = vantor.handle(c.id(), request, *snapshot);
    }
    // Stopping comes before starting, so if both name the same key the new timer survives.
    if (out.stopped) cancelSubscription(*out.stopped);
    if (out.started) startSubscription(*out.started);

    std::weak_ptr<Connection> weak = c.shared_from_this();
    if (out.transfer) {
      transferThenDeliver(weak, c.id(), std::move(out), frame.correlationId);
      return;
    }
    deliver(weak, std::move(out), frame.correlationId);
  }

  // Sends the reply, or the scenario's wire fault in its place, or drops the connection, after the outcome's
  // delay. I/O thread.
  void deliver(const std::weak_ptr<Connection>& weak, Outcome out, uint32_t correlationId) {
    // Empty bytes mean there is no reply: the connection is then closed if drop is set, else
    // nothing happens. A wire fault brings its own closeAfter, which replaces the value from drop.
    std::vector<uint8_t> bytes;
    bool closeAfter = out.drop;
    if (out.sendReply && out.wireFault) {
      WireFaultBytes faulty = wireFaultBytes(*out.wireFault, out.reply, correlationId, out.floodCount);
      bytes = std::move(faulty.bytes);
      closeAfter = faulty.closeAfter;
    } else if (out.sendReply) {
      bytes = encodeReply(out.reply, correlationId);
    }
    // Holds the connection weakly because the peer may leave during the delay; the reply is then
    // discarded.
    auto finish = [weak, closeAfter, bytes = std::move(bytes)]() mutable {
      auto conn = weak.lock();
      if (!conn) return;
      if (bytes.empty()) {
        if (closeAfter) conn->close();
        return;
      }
      conn->send(std::move(bytes));
      if (closeAfter) conn->closeWhenSent();
    };
    if (out.delayMs == 0) {
      finish();
      return;
    }
    // The handler shares ownership of the timer, so it outlives its removal from delayTimers. A
    // cancelled wait skips the reply.
    auto timer = std::make_shared<asio::steady_timer>(*io, std::chrono::milliseconds(out.delayMs));
    delayTimers.insert(timer);
    timer->async_wait([this, timer, finish = std::move(finish)](const boost::system::error_code& ec) mutable {
      delayTimers.erase(timer);
      if (!ec) finish();
    });
  }

  // Where the device reaches the file servers: the address set, else the request's IpAddr (the job's host)
  // on the standard ports.
  void aimAtFileServers(TransferJob& job) {
    std::lock_guard<std::mutex> lock(transferMutex);
    const FileServerAddress at = fileServers.host.empty() ? FileServerAddress{job.host} : fileServers;
    job.host = at.host;
    job.port = at.portFor(job.protocol);
  }

  // Moves the outcome's file on a worker thread, so the I/O thread keeps serving, then makes the reply from
  // the transfer and delivers it on the I/O thread.
  void transferThenDeliver(const std::weak_ptr<Connection>& weak, uint64_t connection, Outcome out,
                           uint32_t correlationId) {
    // The address is settled before the thread starts, so a later setFileServers does not redirect
    // this transfer.
    aimAtFileServers(out.transfer->job);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto work = [this, weak, connection, correlationId, finished, out = std::move(out)]() mutable {
      const PendingTransfer& pending = *out.transfer;
      TransferRecord rec = runTransfer(pending.job, aborting, nullptr);
      rec.connection = connection;
      rec.sessionId = pending.sessionId;
      rec.request = out.reply.request;
      DeviceVantor::answerTransfer(out, rec);
      recorder.writeTransfer(rec);
      {
        // The record is stored before the reply is posted, so a peer that has its reply can
        // already be matched with an entry in transfers().
        std::lock_guard<std::mutex> lock(transferMutex);
        transfers.push_back(rec);
      }
      { std::lock_guard<std::mutex> lock(rxMutex); }  // a waiter is either waiting or sees the record
      rxChanged.notify_all();
      // Connections belong to the I/O thread, so the reply is handed back to it. The context still
      // exists here because stop joins the workers before dropping it.
      asio::post(*io, [this, weak, correlationId, out = std::move(out)]() mutable {
        deliver(weak, std::move(out), correlationId);
      });
      *finished = true;
    };
    std::lock_guard<std::mutex> lock(transferMutex);
    // Threads whose transfer is over are collected as new ones start.
    for (auto it = workers.begin(); it != workers.end();) {
      // Only threads that have set their flag are joined, so the I/O thread does not wait for a
      // transfer in progress.
      if (*it->second) {
        it->first.join();
        it = workers.erase(it);
      } else {
        ++it;
      }
    }
    workers.emplace_back(std::thread(std::move(work)), std::move(finished));
  }

  // If toMessage throws, the frame holds just Return false and the reason, under the same request
  // name and correlation id, so the peer can still match it.
  std::vector<uint8_t> encodeReply(const SimMessage& reply, uint32_t correlationId) {
    try {
      return lynrpc::wire::encode_frame(FrameKind::Reply, correlationId, toMessage(reply));
    } catch (const std::exception& e) {
      // Still answer once, so the peer does not wait out its time.
      logError("cannot encode the reply to " + reply.request + ": " + e.what());
      lynrpc::Message fallback;
      fallback.set_request_name(reply.request);
      fallback.add_member(1, "Return", false);
      fallback.add_member(1, "ErrorInfo", std::string("vantor-sim cannot encode the reply: ") + e.what());
      return lynrpc::wire::encode_frame(FrameKind::Reply, correlationId, fallback);
    }
  }

  // A back end's answers, from any of its threads: sent on the I/O thread if the peer is still there.
  void reply(uint64_t connection, uint32_t correlationId, SimMessage reply) override {
    // Uses io, so a back end may call this only from its start until its stop returns; afterwards
    // the context is gone.
    asio::post(*io, [this, connection, correlationId, reply = std::move(reply)] {
      auto it = connections.find(connection);
      if (it != connections.end()) it->second->send(encodeReply(reply, correlationId));
    });
  }

  // Drops the notification if the peer has left. An encoding failure is only logged, since no
  // request is waiting for an answer.
  void notify(uint64_t connection, SimMessage notification) override {
    asio::post(*io, [this, connection, n = std::move(notification)] {
      auto it = connections.find(connection);
      if (it == connections.end()) return;
      try {
        it->second->send(lynrpc::wire::encode_frame(FrameKind::Notification, 0, toMessage(n)));
      } catch (const std::exception& e) {
        logError("cannot encode " + n.request + ": " + e.what());
      }
    });
  }

  void onClosed(Connection& c, const std::string& error) override {
    if (!error.empty())
      logError("connection " + std::to_string(c.id()) + " from " + c.peer() + " closed: " + error);
    if (backend) backend->connectionClosed(c.id());
    std::vector<SubKey> gone;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      gone = vantor.dropConnection(c.id());
    }
    for (const auto& key : gone) cancelSubscription(key);
    // Keep the object alive until this call returns; its handlers may still be running.
    auto self = c.shared_from_this();
    // The count goes down only if the entry was still there, so a connection is subtracted at most
    // once.
    if (connections.erase(c.id())) --liveConnections;
    asio::post(*io, [self] {});
  }

  // Also serves as a restart: the old timer is cancelled, and the first notification comes one
  // interval from now.
  void startSubscription(const SubKey& key) {
    cancelSubscription(key);
    auto timer = std::make_shared<asio::steady_timer>(*io);
    subscriptionTimers[key] = timer;
    schedule(key, timer, std::chrono::steady_clock::now());
  }

  void cancelSubscription(const SubKey& key) {
    auto it = subscriptionTimers.find(key);
    if (it == subscriptionTimers.end()) return;
    it->second->cancel();
    subscriptionTimers.erase(it);
  }

  // Each expiry is computed from the previous one, not from when the handler ran, so small delays
  // do not add up. With an interval of 100 ms, an expiry at 1000 leads to 1100; if the clock
  // already shows 1350, the next is 1350.
  void schedule(const SubKey& key, const std::shared_ptr<asio::steady_timer>& timer,
                std::chrono::steady_clock::time_point from) {
    uint32_t interval;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      interval = vantor.intervalOf(key);
    }
    if (interval == 0) return;
    auto next = from + std::chrono::milliseconds(interval);
    // After a stall, do not burst to catch up.
    auto now = std::chrono::steady_clock::now();
    if (next < now) next = now;
    timer->expires_at(next);
    timer->async_wait([this, key, timer](const boost::system::error_code& ec) {
      if (ec) return;
      auto it = subscriptionTimers.find(key);
      // Cancelling cannot recall a handler that is already queued, and it then arrives without an
      // error. Comparing the timers filters out such a handler, also when a restart has put a new
      // timer under the key.
      if (it == subscriptionTimers.end() || it->second != timer) return;
      auto conn = connections.find(key.connection);
      std::optional<SimMessage> n;
      {
        std::lock_guard<std::mutex> lock(stateMutex);
        n = vantor.notify(key);
      }
      // The subscription or its connection is gone, so the timer entry goes too and the chain
      // ends.
      if (!n || conn == connections.end()) {
        subscriptionTimers.erase(it);
        return;
      }
      try {
        conn->second->send(lynrpc::wire::encode_frame(FrameKind::Notification, 0, toMessage(*n)));
      } catch (const std::exception& e) {
        logError("cannot encode " + n->request + ": " + e.what());
      }
      // Goes on only while the key still has a timer, in case it was removed during the send. An
      // encoding failure does not end the subscription.
      if (subscriptionTimers.count(key)) schedule(key, timer, timer->expiry());
    });
  }

  // Runs as a posted handler on the I/O thread, so it does not overlap other handlers that use
  // these members.
  void shutdownOnIo() {
    boost::system::error_code ec;
    acceptor->close(ec);
    acceptRetry->cancel();
    for (auto& t : subscriptionTimers) t.second->cancel();
    subscriptionTimers.clear();
    for (auto& t : delayTimers) t->cancel();
    delayTimers.clear();
    // Walks a copy, because onClosed erases from connections.
    auto all = connections;
    for (auto& c : all) c.second->close();
    if (refused) refused->close();
    io->stop();
  }
};

Simulator::Simulator() : m_impl(std::make_unique<Impl>()) {}

// stop keeps the reserve descriptor for a restart, so it is released here.
Simulator::~Simulator() {
  stop();
  if (m_impl->reserveFd >= 0) ::close(m_impl->reserveFd);
}

// Resolving and binding happen on the caller's thread, so a failure is thrown from here, after the
// new objects are dropped so that start can be tried again. Only the first resolved address is
// used.
void Simulator::start(const std::string& host, uint16_t port) {
  Impl& d = *m_impl;
  if (d.isRunning) throw std::logic_error("vantor-sim is already running on " + endpoint());
  d.io = std::make_unique<asio::io_context>();
  d.acceptor = std::make_unique<tcp::acceptor>(*d.io);
  d.acceptRetry = std::make_unique<asio::steady_timer>(*d.io);
  const std::string where = host + ":" + std::to_string(port);
  try {
    tcp::resolver resolver(*d.io);
    auto results = resolver.resolve(host, std::to_string(port), tcp::resolver::passive);
    if (results.empty()) throw std::runtime_error("no address");
    tcp::endpoint ep = results.begin()->endpoint();
    d.acceptor->open(ep.protocol());
    d.acceptor->set_option(tcp::acceptor::reuse_address(true));
    d.acceptor->bind(ep);
    d.acceptor->listen();
    // With port 0 the system picks a free port, so the real number is read back.
    d.boundPort = d.acceptor->local_endpoint().port();
  } catch (const std::exception& e) {
    d.acceptRetry.reset();
    d.acceptor.reset();
    d.io.reset();
    throw std::runtime_error("cannot listen on " + where + ": " + e.what());
  }
  d.host = host;
  if (d.reserveFd < 0) d.reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // No thread runs the context yet, so the first accept can be set up from here; its handler waits
  // until run begins.
  d.accept();
  if (d.backend) d.backend->start(d);
  d.isRunning = true;
  // After a handler throws, run may be called again without a restart and carries on with the
  // remaining work. It returns normally once shutdownOnIo has stopped the context.
  d.thread = std::thread([&d] {
    for (;;) {
      try {
        d.io->run();
        return;
      } catch (const std::exception& e) {
        // A handler must never take the server down.
        std::cerr << "vantor-sim: unexpected error: " << e.what() << std::endl;
      }
    }
  });
}

// The order matters: the I/O thread ends first, so no new worker can start, then the back end and
// the workers, which may still post to the context. The asio objects go before the context they
// use. Do not call this from the I/O thread, which cannot join itself.
void Simulator::stop() {
  Impl& d = *m_impl;
  if (!d.isRunning) return;
  asio::post(*d.io, [&d] { d.shutdownOnIo(); });
  d.thread.join();
  // Its answers from now on only queue on the stopped I/O context, which is dropped below.
  if (d.backend) d.backend->stop();
  d.joinWorkers();
  d.connections.clear();
  // The stopped context no longer runs the peer's callback, so its two steps are done here.
  if (d.refused) {
    d.refused.reset();
    d.reserveFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  }
  d.liveConnections = 0;
  d.acceptRetry.reset();
  d.acceptor.reset();
  d.io.reset();
  d.boundPort = 0;
  d.isRunning = false;
}

bool Simulator::running() const { return m_impl->isRunning; }
uint16_t Simulator::port() const { return m_impl->boundPort; }
std::string Simulator::endpoint() const { return m_impl->host + ":" + std::to_string(port()); }

// The file is read before setScenario is entered, so if that throws the current scenario stays in
// force.
void Simulator::loadScenarioFile(const std::string& path) { setScenario(Scenario::FromFile(path)); }

void Simulator::loadScenarioText(const std::string& yaml, const std::string& sourceName) {
  setScenario(Scenario::FromText(yaml, sourceName));
}

// Only the pointer swap is done under the lock. A request already being handled finishes with the
// scenario it took.
void Simulator::setScenario(Scenario scenario) {
  auto s = std::make_shared<const Scenario>(std::move(scenario));
  std::lock_guard<std::mutex> lock(m_impl->scenarioMutex);
  m_impl->scenario = std::move(s);
}

void Simulator::clearScenario() { setScenario(Scenario()); }

void Simulator::startRecording(const std::string& path, bool showSecrets) {
  m_impl->recorder.open(path, showSecrets);
}

void Simulator::stopRecording() { m_impl->recorder.close(); }

bool Simulator::recording() const { return m_impl->recorder.isOpen(); }

std::string Simulator::recordingError() const { return m_impl->recorder.error(); }

// Turning this off also discards what was kept; rx then stays empty, so waiting for one or more
// messages times out.
void Simulator::setKeepReceived(bool keep) {
  std::lock_guard<std::mutex> lock(m_impl->rxMutex);
  m_impl->keepReceived = keep;
  if (!keep) m_impl->rx.clear();
}

std::vector<ReceivedMessage> Simulator::received() const {
  std::lock_guard<std::mutex> lock(m_impl->rxMutex);
  return m_impl->rx;
}

std::vector<ReceivedMessage> Simulator::received(const std::string& requestName) const {
  std::vector<ReceivedMessage> out;
  std::lock_guard<std::mutex> lock(m_impl->rxMutex);
  for (const auto& r : m_impl->rx) {
    if (r.message.get_request_name() == requestName) out.push_back(r);
  }
  return out;
}

void Simulator::clearReceived() {
  std::lock_guard<std::mutex> lock(m_impl->rxMutex);
  m_impl->rx.clear();
}

// Counts what rx holds now, so clearReceived starts the count over. Returns false on timeout, and
// true at once for a count of 0.
bool Simulator::waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_impl->rxMutex);
  return m_impl->rxChanged.wait_for(lock, timeout, [&] { return m_impl->rx.size() >= count; });
}

// Matches on the message name whatever the frame kind, and recounts the whole list at each wake-up
// because it may have been cleared in between.
bool Simulator::waitForRequest(const std::string& requestName, std::chrono::milliseconds timeout,
                               std::size_t count) const {
  std::unique_lock<std::mutex> lock(m_impl->rxMutex);
  return m_impl->rxChanged.wait_for(lock, timeout, [&] {
    std::size_t n = 0;
    for (const auto& r : m_impl->rx) n += r.message.get_request_name() == requestName ? 1 : 0;
    return n >= count;
  });
}

// Refused while running because the I/O thread reads the pointer without a lock.
void Simulator::setBackend(std::shared_ptr<Backend> backend) {
  if (m_impl->isRunning) throw std::logic_error("the Device Vantor's back end is set while it is stopped");
  m_impl->backend = std::move(backend);
}

// With a back end set, requests bypass vantor, so the sessions must come from the back end.
std::vector<SessionInfo> Simulator::sessions() const {
  if (m_impl->backend) return m_impl->backend->sessions();
  std::lock_guard<std::mutex> lock(m_impl->stateMutex);
  return m_impl->vantor.sessions();
}

std::size_t Simulator::subscriptionCount() const {
  if (m_impl->backend) return m_impl->backend->subscriptionCount();
  std::lock_guard<std::mutex> lock(m_impl->stateMutex);
  return m_impl->vantor.subscriptionCount();
}

void Simulator::setFileServers(const FileServerAddress& address) {
  std::lock_guard<std::mutex> lock(m_impl->transferMutex);
  m_impl->fileServers = address;
}

std::vector<TransferRecord> Simulator::transfers() const {
  std::lock_guard<std::mutex> lock(m_impl->transferMutex);
  return m_impl->transfers;
}

// Takes transferMutex inside rxMutex. A worker releases transferMutex before it takes rxMutex, so
// the two orders cannot deadlock. Records are only appended, so transfers from before the call
// count too.
bool Simulator::waitForTransfers(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_impl->rxMutex);
  return m_impl->rxChanged.wait_for(lock, timeout, [&] {
    std::lock_guard<std::mutex> inner(m_impl->transferMutex);
    return m_impl->transfers.size() >= count;
  });
}

std::size_t Simulator::connectionCount() const { return m_impl->liveConnections; }

// Returns what logError collected; accept failures other than running out of descriptors go to
// stderr only.
std::vector<std::string> Simulator::connectionErrors() const {
  std::lock_guard<std::mutex> lock(m_impl->rxMutex);
  return m_impl->errors;
}

}  // namespace vantor_sim
