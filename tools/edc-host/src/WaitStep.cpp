/*
 * Handles a sequence step that sleeps for a time, or polls a condition until it holds or the time
 * runs out. Reading fills the StepInput, preparing checks the condition if there is one, and
 * running loops over evaluating, testing and sleeping, then writes the verdict and its texts into
 * the StepOutcome. Whether `until` is set decides between the two forms throughout.
 */
#include "WaitStep.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "Condition.h"
#include "Console.h"
#include "SecretMask.h"
#include "kelhost/TaskManager.h"

namespace edc_host {

namespace {

// A day; a longer wait in a sequence is a typing error.
constexpr double kMaxWaitSeconds = 86400;
constexpr auto kCheckPeriod = std::chrono::milliseconds(100);

double Seconds(const YamlFile& file, const YAML::Node& node, const std::string& what) {
  const std::string text = file.Scalar(node, what);
  double seconds = 0;
  // Both ends of the range are accepted, so a wait of 0 is valid.
  if (!ParseFiniteNumber(text, seconds) || seconds < 0 || seconds > kMaxWaitSeconds)
    file.Fail(node, what + ": expected seconds from 0 to " + SecondsText(kMaxWaitSeconds) + ", got \"" +
                        text + "\"");
  return seconds;
}

}  // namespace

void ReadWaitStep(const YamlFile& file, const YAML::Node& node, const std::string& where, StepInput& step) {
  step.kind = StepKind::Wait;
  step.command = "wait";
  step.waitSeconds = Seconds(file, node["wait"], where + ".wait");
  if (node["until"]) step.until = ReadCondition(file, node["until"], where + ".until");
}

void PrepareWaitStep(const StepContext& context, const StepInput& step) {
  if (step.until) PrepareCondition(context, *step.until, "until");
}

void RunWaitStep(const StepContext& context, const StepInput& step, StepOutcome& outcome) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  const auto deadline =
      started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step.waitSeconds));
  const auto waited = [&] {
    // Rounds to a tenth of a second: 2.34 becomes 23.4, then 23, then 2.3.
    return SecondsText(std::round(std::chrono::duration<double>(Clock::now() - started).count() * 10) / 10);
  };
  std::string label = "step " + std::to_string(outcome.index) + " wait";
  if (step.until) label += " until " + Subject(*step.until) + " is " + Goal(*step.until);
  context.console.BeginProgress(label, step.waitSeconds);
  ConditionState state;
  const auto stopped = [&] { return context.stop && context.stop->load(); };
  // The condition is evaluated before the deadline is tested, so it is checked at least once even
  // with a wait of 0, and again after a last sleep that ends at the deadline. A wait of 0.25 s is
  // checked at about 0, 0.1, 0.2 and 0.25 s. The reverse lock ends with each pass, so the next
  // evaluation has the hold again.
  for (;;) {
    if (step.until) state = Evaluate(context, *step.until);
    const auto now = Clock::now();
    if (state.Held() || now >= deadline || stopped()) break;
    // Replies and notifications need the task hold while this step sleeps.
    kel::framework::CCtmReverseLock unhold;
    // A run that may be stopped looks at its flag as often as at a condition.
    std::this_thread::sleep_until(step.until || context.stop ? std::min(deadline, now + kCheckPeriod)
                                                             : deadline);
  }
  context.console.EndProgress();
  // A plain pause passes even when the stop flag cut it short; the status then gives both the time
  // waited and the time asked for.
  if (!step.until) {
    outcome.passed = true;
    outcome.status = "waited " + (Clock::now() < deadline ? waited() + " of " : std::string()) +
                     SecondsText(step.waitSeconds) + " s";
    return;
  }
  outcome.passed = state.Held();
  if (outcome.passed) {
    outcome.status = ValuesText(state) + " after " + waited() + " s";
    return;
  }
  // Without values there is nothing for `failing` to index, so the subject comes from the step
  // itself and is masked here.
  const bool none = state.values.empty();
  const std::string subject =
      none ? context.mask.Apply(Subject(*step.until)) : state.values[state.failing].subject;
  outcome.status = none ? subject + " has no value" : ValuesText(state);
  outcome.errorText = subject + " did not reach " + context.mask.Apply(Goal(*step.until)) + " within " +
                      SecondsText(step.waitSeconds) + " s" +
                      (none ? "; the object or its result does not exist"
                            : "; last value " + state.values[state.failing].value);
}

}  // namespace edc_host
