// A Device Vantor that breaks the wire: each fault the simulator can commit is put on the reply to one
// custom command with a short wait. The step must end within its bound, fail with a text that names the
// fault where the reply is lost, and the run must go on to the next step.
#include <gtest/gtest.h>

#include <string>

#include "HostRun.h"

namespace edc_host_test {
namespace {

const char* const kProject = kOneDeviceProject;

const char kSequence[] =
    "steps:\n"
    "  - command: ExternalDeviceSessionConnectCommand\n"
    "    properties: {HandleList: [r1], WaitTime: 10}\n"
    "  - command: ExternalDeviceCustom1Command\n"
    "    name: faulty\n"
    "    properties: {HandleList: [r1-s], WaitTime: 3}\n"
    "    expect: failed\n"
    "  - command: ExternalDeviceSessionConnectCommand\n"
    "    name: after\n"
    "    properties: {HandleList: [r1], WaitTime: 10}\n";

struct WireFaultCase {
  const char* fault;
  bool replyLost;        // the step fails; else the good reply still arrives and the step passes
  const char* expected;  // in the failed step's error text
};

void PrintTo(const WireFaultCase& c, std::ostream* os) { *os << c.fault; }

class WireFaultTest : public HostTest, public ::testing::WithParamInterface<WireFaultCase> {};

TEST_P(WireFaultTest, StepEndsInTimeNamingTheFaultAndTheRunGoesOn) {
  const WireFaultCase& c = GetParam();
  const std::string scenario = Write("scenario.yaml", std::string("rules:\n"
                                                                  "  - request: Dut_1.CustomizedCommand\n"
                                                                  "    floodCount: 2000\n"
                                                                  "    wireFault: ") +
                                                          c.fault + "\n");
  std::string sequence = kSequence;
  if (!c.replyLost) sequence.replace(sequence.find("expect: failed"), 14, "expect: passed");
  const HostResult r =
      Run({"run", Write("project.yaml", kProject), "--sequence", Write("sequence.yaml", sequence),
           "--scenario", scenario, "--data-dir", ExampleData()});
  ASSERT_TRUE(r.report.is_object()) << r.err;
  const auto& steps = r.report["steps"];
  ASSERT_EQ(steps.size(), 3u);
  const auto& faulty = steps[1];
  EXPECT_EQ(faulty["outcome"], c.replyLost ? "failed" : "passed") << faulty["errorText"];
  // Three seconds of wait, and a margin for a loaded machine.
  EXPECT_LT(faulty["durationMs"].get<double>(), 8000) << faulty;
  if (c.replyLost) {
    EXPECT_NE(faulty["errorText"].get<std::string>().find(c.expected), std::string::npos)
        << faulty["errorText"];
  }
  EXPECT_EQ(steps[2]["outcome"], "passed") << steps[2]["errorText"];
  EXPECT_EQ(r.exitStatus, 0) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WireFaultTest,
    ::testing::Values(WireFaultCase{"garbage", true, "bad frame: malformed msgpack"},
                      WireFaultCase{"truncatedFrame", true, "truncated frame"},
                      WireFaultCase{"oversizeLength", true, "exceeds the limit"},
                      WireFaultCase{"wrongType", true, "'Return' in group 1 is uint32, not bool"},
                      WireFaultCase{"duplicateReply", false, ""}, WireFaultCase{"unknownReply", false, ""},
                      WireFaultCase{"notificationFlood", false, ""}),
    [](const ::testing::TestParamInfo<WireFaultCase>& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace edc_host_test
