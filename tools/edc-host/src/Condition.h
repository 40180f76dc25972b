#pragma once
// The condition of a wait's `until` and of a check step: a property of an object, or of the results of a
// class at or below the object as a result view covers them (a device: its session's results and its
// ports'), compared with `is`, `atMost`, `atLeast`, `between` or `matches`. Under the task hold.
#include <string>
#include <vector>

#include "SequenceFile.h"
#include "SequenceRunner.h"

namespace edc_host {

// A finite number written as the whole text.
bool ParseFiniteNumber(const std::string& text, double& value);

// Reads a condition mapping; `what` names it in errors ("steps[2].until"). Throws InputError.
Condition ReadCondition(const YamlFile& file, const YAML::Node& node, const std::string& what);

// Checks the names against the model and the plug-in's classes before the run; `key` ("until", "check")
// begins the errors. An object that can hold no result of the class is refused with those that can.
// Throws InputError.
void PrepareCondition(const StepContext& context, const Condition& c, const std::string& key);

// One value the condition looks at, as the result tables show it.
struct ObservedValue {
  std::string subject;  // "r1-s ExternalDeviceCustom1CommandResults.Column1", masked
  std::string value;    // masked
};

struct ConditionState {
  std::vector<ObservedValue> values;  // per result found (or the object's own value); none: nothing yet
  std::size_t failing = 0;            // the first value that does not meet it; values.size() when all do
  bool Held() const { return !values.empty() && failing == values.size(); }
};

ConditionState Evaluate(const StepContext& context, const Condition& c);

// "r1-s ExternalDeviceCustom1CommandResults.Column1": the condition's subject as the file names it.
std::string Subject(const Condition& c);
// "\"OPENED\"", "at most 80", "between 10 and 20", "matching \"^up\"".
std::string Goal(const Condition& c);
// "sw/p0 ExternalDevicePortResults.TotalTxCount is 25000; sw/p1 ...".
std::string ValuesText(const ConditionState& state);

}  // namespace edc_host
