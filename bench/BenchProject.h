#pragma once
// What the engine and custom-command benchmarks share: a project over a small template library in a
// temporary folder, whose devices and sessions talk to the simulator embedded in the process, and the
// sides their rows compare, each over the first N sessions with one request per session.
//
// The project lives until the process ends (the RPC manager's threads may still deliver to its objects).
// It is made and used on the benchmark thread under the task hold, which each benchmark takes as a
// command task does, and gives up where it waits for the RPC manager's deliveries.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "kelhost/RpcManager.h"
#include "kelhost/Scriptable.h"
#include "lynrpc/lynrpc.h"
#include "sessions/ExternalDeviceSession.h"
#include "vantor_sim/Simulator.h"

namespace edc_bench {

// The device type of every bench device; it maps CUSTOM1 to a recorded test case.
constexpr const char kBenchDeviceType[] = "BenchDUT";
// The custom command's default wait, sent in its request.
constexpr uint32_t kBenchWaitTime = 120;

class CBenchProject {
 public:
  // The one project of the process, made on first use with the simulator started and every messenger
  // pointed at it. Under the task hold.
  static CBenchProject& Instance();
  // Removes the temporary folder of the project, if one was made; for the end of a program.
  static void RemoveFiles();

  // The first `count` sessions, made (each under a device of its own; the devices share one connection) and
  // opened on the simulator by a connect command as needed. Empty, with `error` set, when that fails. Under
  // the task hold.
  std::vector<kel::configurator::CExternalDeviceSession*> Sessions(std::size_t count, std::string& error);

  // How many messages the simulator receives while `run` runs, so that a benchmark can check it does the
  // work its raw side does. Otherwise the simulator keeps nothing it receives.
  std::size_t CountReceived(const std::function<void()>& run);

  // The request a CUSTOM1 command sends for `session`, as it builds it. Under the task hold.
  lynrpc::Message CustomRequest(kel::configurator::CExternalDeviceSession& session) const;

  const std::string& Endpoint() const { return m_endpoint; }

 private:
  CBenchProject();
  void WriteLibrary() const;

  static CBenchProject* s_instance;

  vantor_sim::Simulator m_sim;
  std::string m_root;
  std::string m_endpoint;
  kel::framework::CScriptable* m_project = nullptr;
  std::vector<kel::framework::StcHandle> m_sessions;
  std::size_t m_connected = 0;
};

// Adds `count` devices of the bench type under `project`, each with a session (the n-th device's address
// made from `first` + n), and appends the sessions' handles. False with `error` set when one cannot be made.
// Under the task hold.
bool AddSessions(kel::framework::CScriptable* project, std::size_t first, std::size_t count,
                 std::vector<kel::framework::StcHandle>& handles, std::string& error);
// Opens the sessions on the simulator with one connect command, as a sequence does before its custom
// commands (it applies their devices: connection, configuration, ports). Under the task hold.
bool ConnectSessions(const std::vector<uint32_t>& handles, std::string& error);

// The first `count` sessions for a benchmark, under the task hold the caller has; empty after
// SkipWithError when they cannot be made.
std::vector<kel::configurator::CExternalDeviceSession*> BenchSessions(benchmark::State& state,
                                                                      std::size_t count);

// The sides of the rows, each timed by `state` over the first `count` sessions, every request of an
// iteration in flight together:
// a CUSTOM1 command made once over the sessions, as a sequence holds it, and run again and again (its
// applies find nothing changed, so a run makes one round trip per session, which is checked first);
void RunCustomCommand(benchmark::State& state, std::size_t count);
// the command's requests through the RPC manager alone on the sessions' device messengers, sent under the
// task hold and awaited without it as the engine does, each reply delivered to a plain delegate: what a
// row's side takes above this is the plug-in's, what this takes above the raw side is the manager's;
void RunRpcRequests(benchmark::State& state, std::size_t count);
// the command's request frames on raw connections, one per session (the floor).
void RunRawRoundTrips(benchmark::State& state, std::size_t count);

}  // namespace edc_bench
