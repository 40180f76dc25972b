// Round trips through CRpcManager against a Device Vantor peer, next to raw TCP ping-pongs of the same frames
// with the same peer, and a fan-out of 1000 requests in flight over 100 messengers. Prints the manager's cost
// as a ratio of the raw transport at the end.
#include <benchmark/benchmark.h>

#include <atomic>
#include <boost/asio.hpp>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatio.h"
#include "RawClients.h"
#include "kelhost/Delegate.h"
#include "kelhost/Messenger.h"
#include "kelhost/RpcManager.h"
#include "lynrpc/lynrpc.h"

#ifdef EDC_BENCH_WITH_VANTOR_SIM
#include "vantor_sim/Simulator.h"
#endif

namespace {

using boost::asio::ip::tcp;
using kel::framework::CRpcManager;
using kel::framework::Messenger;
namespace wire = lynrpc::wire;

// Builds the request body the benchmarks send. Async and raw both pass seq 1, so their ratio
// compares identical members. The explicit std::string and uint16_t{30} fix the type handed to
// add_member, where bare literals would arrive as const char* and int.
lynrpc::Message MakeRequest(uint32_t seq) {
  lynrpc::Message m;
  m.set_msg_type(0);
  m.set_request_name("Dut_1.Reset");
  m.add_member(1, "SessionId", seq);
  m.add_member(1, "TestCaseFile", std::string("bench/reset.vxtc"));
  m.add_member(1, "WaitTime", uint16_t{30});
  return m;
}

// Answers every request with its own members and Return true; used when the simulator is not built.
class CEchoPeer {
 public:
  // Port 0 lets the system pick a free port. Accept() comes before the thread starts because
  // io_context::run() returns at once when it has no pending work.
  CEchoPeer() : m_acceptor(m_io, tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)) {
    Accept();
    m_thread = std::thread([this] { m_io.run(); });
  }
  ~CEchoPeer() {
    // The pending accept would keep run() going, so stop() has to come before join().
    m_io.stop();
    m_thread.join();
  }
  std::string Endpoint() const { return "127.0.0.1:" + std::to_string(m_acceptor.local_endpoint().port()); }

 private:
  // State of one accepted socket. The handlers capture it by shared_ptr, so it lives as long as a
  // read or write is outstanding and goes away once neither is re-armed. After construction the
  // handlers run on m_thread alone, hence no locks.
  struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    wire::FrameReader reader;
    std::vector<uint8_t> in = std::vector<uint8_t>(64 * 1024);
    // Two buffers: replies gather in pending while writing belongs to the async_write in flight,
    // whose memory must not move or change until it completes.
    std::vector<uint8_t> pending, writing;
  };
  void Accept() {
    m_acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket s) {
      if (ec) return;
      // Turns off Nagle's algorithm, which could hold back small replies and distort the
      // round-trip time.
      s.set_option(tcp::no_delay(true));
      Read(std::make_shared<Connection>(std::move(s)));
      // Re-arms the accept for the next client; an error above ends the chain instead.
      Accept();
    });
  }
  void Read(std::shared_ptr<Connection> c) {
    c->socket.async_read_some(
        boost::asio::buffer(c->in), [this, c](const boost::system::error_code& ec, std::size_t n) {
          if (ec) return;
          c->reader.feed(c->in.data(), n);
          // A read may bring several frames or part of one, so this drains the complete ones and
          // leaves the rest in the reader for the next feed.
          while (auto frame = c->reader.next()) {
            lynrpc::Message reply = frame->message;
            reply.add_member(1, "Return", true);
            // The request's correlation id goes back unchanged, which is what ties a reply to its
            // request when many are in flight.
            auto bytes = wire::encode_frame(wire::FrameKind::Reply, frame->correlationId, reply);
            c->pending.insert(c->pending.end(), bytes.begin(), bytes.end());
          }
          // Called after the loop, so replies to frames that arrived in one read leave in one
          // write.
          Flush(c);
          Read(c);
        });
  }
  void Flush(std::shared_ptr<Connection> c) {
    // A non-empty writing buffer means a write is in flight; its completion handler calls Flush
    // again and picks up what gathered meanwhile. This keeps writes on a socket from overlapping
    // and mixing their bytes.
    if (!c->writing.empty() || c->pending.empty()) return;
    // writing is empty here, so the swap hands over the gathered replies and leaves pending empty
    // without copying.
    c->writing.swap(c->pending);
    boost::asio::async_write(c->socket, boost::asio::buffer(c->writing),
                             [this, c](const boost::system::error_code& ec, std::size_t) {
                               c->writing.clear();
                               if (!ec) Flush(c);
                             });
  }

  boost::asio::io_context m_io;
  tcp::acceptor m_acceptor;
  std::thread m_thread;
};

// The peer every CRpcManager benchmark talks to.
class CPeer {
 public:
  CPeer() {
#ifdef EDC_BENCH_WITH_VANTOR_SIM
    m_sim.start("127.0.0.1", 0);
    // Asked for after start(), since port 0 leaves the choice of port to the system.
    m_endpoint = m_sim.endpoint();
#else
    m_endpoint = m_echo.Endpoint();
#endif
  }
  const std::string& Endpoint() const { return m_endpoint; }
  // The simulator keeps what it received; forget it now and then.
  void Trim() {
#ifdef EDC_BENCH_WITH_VANTOR_SIM
    m_sim.clearReceived();
#endif
  }
  // Static, so main can print the name without creating the peer, which Peer() starts on its first
  // call.
  static const char* Name() {
#ifdef EDC_BENCH_WITH_VANTOR_SIM
    return "vantor_sim";
#else
    return "echo peer";
#endif
  }

 private:
#ifdef EDC_BENCH_WITH_VANTOR_SIM
  vantor_sim::Simulator m_sim;
#else
  CEchoPeer m_echo;
#endif
  std::string m_endpoint;
};

CPeer& Peer() {
  static CPeer* peer = new CPeer();  // lives to the end; the manager's threads may still read from it
  return *peer;
}

// Counts replies; the benchmark thread waits for a number of them.
class CCompletion {
 public:
  void OnReply(uint16_t status, lynrpc::Message*, void*) {
    // Counted before m_done rises, so a thread released by WaitFor already sees the failure of a
    // reply it waited for. Failed replies count as done too, or the wait would never end.
    if (status != 0) m_failures.fetch_add(1);
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_done;
    // Notifying under the lock keeps the waiter from returning before notify_all has finished.
    m_cv.notify_all();
  }
  kel::framework::ResponseDelegate Delegate() {
    return kel::framework::MakeDelegate(this, &CCompletion::OnReply);
  }
  // The target is a running total since construction, not a number of further replies: after three
  // rounds of 1000 the caller passes 3000.
  void WaitFor(uint64_t target) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [&] { return m_done >= target; });
  }
  uint64_t Done() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_done;
  }
  uint64_t Failures() const { return m_failures.load(); }

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  uint64_t m_done = 0;
  std::atomic<uint64_t> m_failures{0};
};

// One request at a time, its reply awaited: delivered under the hold, or handed over as the RPC thread reads
// it (`noHold`), as a delegate that only records the reply may ask.
void AsyncRoundTrips(benchmark::State& state, bool noHold) {
  Messenger messenger;
  if (messenger.Connect(Peer().Endpoint(), 0, 10) != 0) {
    state.SkipWithError("cannot connect to the peer");
    return;
  }
  CCompletion completion;
  const lynrpc::Message request = MakeRequest(1);
  CRpcManager& rpc = CRpcManager::Instance();
  uint64_t sent = 0;
  for (auto _ : state) {
    const int rc = noHold ? rpc.SendAsyncMessageNoHold(&messenger, request, completion.Delegate(), nullptr)
                          : rpc.SendAsyncMessage(&messenger, request, completion.Delegate(), nullptr);
    if (rc != 0) {
      state.SkipWithError("send refused");
      break;
    }
    completion.WaitFor(++sent);
    if (sent % 1000 == 0) Peer().Trim();
  }
  state.counters["failed"] = static_cast<double>(completion.Failures());
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations()) *
      static_cast<int64_t>(wire::encode_frame(wire::FrameKind::Request, 1, request).size()));
}
void BM_RpcAsyncRoundTrip(benchmark::State& state) { AsyncRoundTrips(state, false); }
BENCHMARK(BM_RpcAsyncRoundTrip)->UseRealTime();
void BM_RpcNoHoldRoundTrip(benchmark::State& state) { AsyncRoundTrips(state, true); }
BENCHMARK(BM_RpcNoHoldRoundTrip)->UseRealTime();

void BM_RpcSyncRoundTrip(benchmark::State& state) {
  Messenger messenger;
  if (messenger.Connect(Peer().Endpoint(), 0, 10) != 0) {
    state.SkipWithError("cannot connect to the peer");
    return;
  }
  const lynrpc::Message request = MakeRequest(2);
  lynrpc::Message reply;
  uint64_t n = 0;
  for (auto _ : state) {
    // The call hands the reply back itself, so no CCompletion is needed here.
    if (CRpcManager::Instance().SendSyncMessage(&messenger, request, reply, 10) != 0) {
      state.SkipWithError("sync send failed");
      break;
    }
    if (++n % 1000 == 0) Peer().Trim();
  }
}
BENCHMARK(BM_RpcSyncRoundTrip)->UseRealTime();

// The transport floor: the same request frames to the same peer over one raw socket, each reply read whole
// and decoded as the manager must, with no threads between. The peer's own work is in both.
void BM_RawTcpPingPong(benchmark::State& state) {
  edc_bench::CRawClients client(Peer().Endpoint(), 1);
  const std::vector<lynrpc::Message> request = {MakeRequest(1)};
  uint64_t n = 0;
  for (auto _ : state) {
    client.RoundTrips(request);
    if (++n % 1000 == 0) Peer().Trim();
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations()) *
      static_cast<int64_t>(wire::encode_frame(wire::FrameKind::Request, 1, request[0]).size()));
}
BENCHMARK(BM_RawTcpPingPong)->UseRealTime();

// 1000 requests in flight over 100 messengers, then wait for every reply.
void BM_RpcFanOut1000Over100(benchmark::State& state) {
  constexpr int kMessengers = 100;
  constexpr int kInFlight = 1000;
  std::vector<std::unique_ptr<Messenger>> messengers;
  for (int i = 0; i < kMessengers; ++i) {
    messengers.push_back(std::make_unique<Messenger>());
    if (messengers.back()->Connect(Peer().Endpoint(), 0, 10) != 0) {
      state.SkipWithError("cannot connect to the peer");
      return;
    }
  }
  CCompletion completion;
  const lynrpc::Message request = MakeRequest(3);
  uint64_t target = 0;
  for (auto _ : state) {
    // Requests go round robin, ten per messenger. n from 900 to 999 is the tenth for messengers 0
    // to 99, and these are the sends marked final.
    for (int n = 0; n < kInFlight; ++n) {
      // Per messenger, the last of its share ends the batch and pushes its frames out together.
      const bool final = n >= kInFlight - kMessengers;
      if (CRpcManager::Instance().SendAsyncMessage(messengers[n % kMessengers].get(), request,
                                                   completion.Delegate(), nullptr, 0, final) != 0) {
        state.SkipWithError("send refused");
        return;
      }
    }
    target += kInFlight;
    completion.WaitFor(target);
    // One round is already 1000 requests, the same trimming interval as in the other benchmarks.
    Peer().Trim();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kInFlight);
  state.counters["failed"] = static_cast<double>(completion.Failures());
}
BENCHMARK(BM_RpcFanOut1000Over100)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf("peer: %s\n", CPeer::Name());
  edc_bench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double raw = reporter.Ns("BM_RawTcpPingPong");
  const double async = reporter.Ns("BM_RpcAsyncRoundTrip");
  const double sync = reporter.Ns("BM_RpcSyncRoundTrip");
  const double noHold = reporter.Ns("BM_RpcNoHoldRoundTrip");
  if (raw > 0) {
    if (async > 0)
      std::printf("async round trip / raw ping-pong: %.0f ns / %.0f ns = %.2f\n", async, raw, async / raw);
    if (sync > 0)
      std::printf("sync round trip / raw ping-pong:  %.0f ns / %.0f ns = %.2f\n", sync, raw, sync / raw);
    if (noHold > 0)
      std::printf("no-hold round trip / raw ping-pong: %.0f ns / %.0f ns = %.2f\n", noHold, raw,
                  noHold / raw);
    // The line `make bench` puts in its table.
    if (async > 0)
      std::printf(
          "row: one request/reply through the RPC manager vs raw TCP ping-pong, same frames, same peer (%s) "
          "| 1 | %.2f | at most 1.3\n",
          CPeer::Name(), async / raw);
    if (noHold > 0)
      std::printf(
          "row: the same, with a delegate that needs no hold (handed over as the RPC thread reads it) | 1 | "
          "%.2f | at "
          "most 1.3\n",
          noHold / raw);
  }
  benchmark::Shutdown();
  return 0;
}
