#include "CheckStep.h"

#include "Condition.h"
#include "SecretMask.h"

namespace edc_host {

void ReadCheckStep(const YamlFile& file, const YAML::Node& node, const std::string& where, StepInput& step) {
  step.kind = StepKind::Check;
  step.command = "check";
  step.check = ReadCondition(file, node["check"], where + ".check");
}

void PrepareCheckStep(const StepContext& context, const StepInput& step) {
  PrepareCondition(context, *step.check, "check");
}

void RunCheckStep(const StepContext& context, const StepInput& step, StepOutcome& outcome) {
  const Condition& c = *step.check;
  const ConditionState state = Evaluate(context, c);
  const std::string goal = context.mask.Apply(Goal(c));
  outcome.passed = state.Held();
  if (state.values.empty()) {
    const std::string subject = context.mask.Apply(Subject(c));
    outcome.status = subject + " has no value";
    outcome.errorText =
        "expected " + subject + " " + goal + ", found no value (the object or its result does not exist)";
    return;
  }
  outcome.status = ValuesText(state);
  if (outcome.passed) return;
  const ObservedValue& found = state.values[state.failing];
  outcome.errorText = "expected " + found.subject + " " + goal + ", found " + found.value;
}

}  // namespace edc_host
