#pragma once
// The wait step: a pause of SECONDS, or, with `until`, a wait of at most SECONDS for a property of an
// object (or of the object's result child of a class) to reach a value. Results of subscriptions build
// up only over time, so a sequence waits between starting and stopping them. The step releases the task
// hold while it sleeps, so replies and notifications go on; it checks the condition under the hold.
#include "SequenceFile.h"
#include "SequenceRunner.h"

namespace edc_host {

// Reads the `wait` and `until` keys of a step node into `step`. Throws InputError.
void ReadWaitStep(const YamlFile& file, const YAML::Node& node, const std::string& where, StepInput& step);

// Checks the names the step gives against the model and the plug-in's classes. Throws InputError.
void PrepareWaitStep(const StepContext& context, const StepInput& step);

// Runs the step: passed when the pause ended or the condition held in time.
void RunWaitStep(const StepContext& context, const StepInput& step, StepOutcome& outcome);

}  // namespace edc_host
