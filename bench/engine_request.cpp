// One request through the request engine, and one whole custom command run against a connected session,
// next to raw TCP round trips of the same request frame to the same simulator on one connection. Prints
// each as a ratio of the medians, and how much of the excess the RPC manager alone takes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchProject.h"
#include "BenchRatio.h"
#include "kelhost/TaskManager.h"
#include "messaging/DeviceVantorMessages.h"
#include "sessions/ExternalDeviceCommandHelper.h"

namespace {

using edc_bench::CBenchProject;
using kel::configurator::CExternalDeviceCommandHelper;
using kel::configurator::CExternalDeviceSession;

// Settles each session by its reply's Return, as the commands whose reply carries nothing more do.
class CReturnHandler {
 public:
  CReturnHandler() : handler(kel::framework::MakeDelegate(this, &CReturnHandler::OnReply)) {}
  void OnReply(CExternalDeviceSession* session, lynrpc::Message* reply, void*) {
    const kel::configurator::ReturnReply outcome = kel::configurator::ReadReturnReply(*reply);
    if (outcome.ok)
      session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
    else
      session->FailCommand(outcome.errorInfo);
  }
  kel::configurator::ResponseHandler handler;
};

// An engine made for the request, as a command run makes one, and deleted after its wait.
void BM_EngineRequest(benchmark::State& state) {
  kel::framework::CTaskHold hold;
  const auto sessions = edc_bench::BenchSessions(state, 1);
  if (sessions.empty()) return;
  CExternalDeviceSession* session = sessions.front();
  const lynrpc::Message request = CBenchProject::Instance().CustomRequest(*session);
  CReturnHandler replies;
  for (auto _ : state) {
    auto engine = std::make_unique<CExternalDeviceCommandHelper>();
    engine->m_waitTime = edc_bench::kBenchWaitTime;
    engine->SendAsyncMessage(session, request, &replies.handler, nullptr);
    engine->Execute();
    if (!engine->m_isCompleted ||
        session->GetCommandStatus() != CExternalDeviceSession::CMD_STATUS_SUCCEEDED) {
      state.SkipWithError("the request failed");
      break;
    }
  }
}
BENCHMARK(BM_EngineRequest)->UseRealTime();

void BM_CustomCommand(benchmark::State& state) { edc_bench::RunCustomCommand(state, 1); }
BENCHMARK(BM_CustomCommand)->UseRealTime();

void BM_RpcRoundTrip(benchmark::State& state) { edc_bench::RunRpcRequests(state, 1); }
BENCHMARK(BM_RpcRoundTrip)->UseRealTime();

void BM_RawRoundTrip(benchmark::State& state) { edc_bench::RunRawRoundTrips(state, 1); }
BENCHMARK(BM_RawRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  edc_bench::InitializeInterleaved(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  edc_bench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double raw = reporter.Ns("BM_RawRoundTrip");
  const double rpc = reporter.Ns("BM_RpcRoundTrip");
  const double engine = reporter.Ns("BM_EngineRequest");
  const double command = reporter.Ns("BM_CustomCommand");
  edc_bench::PrintRow("engine request / raw round trip", engine, raw,
                      "one request through the engine vs a raw TCP round trip, same frames, same peer "
                      "(vantor_sim)",
                      "1", "at most 1.5");
  edc_bench::PrintShare("of which the RPC manager alone", rpc, engine, raw);
  edc_bench::PrintRow("custom command / raw round trip", command, raw,
                      "one whole custom command vs the raw TCP round trip it makes, same frames, same peer "
                      "(vantor_sim)",
                      "1", "at most 1.8");
  edc_bench::PrintShare("of which the RPC manager alone", rpc, command, raw);
  CBenchProject::RemoveFiles();
  benchmark::Shutdown();
  return 0;
}
