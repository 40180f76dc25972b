#pragma once
// The check step: asserts once, at its turn in the sequence, that a property of an object or of its
// results meets a condition (the forms of a wait's `until`), and fails with the value it found.
#include "SequenceFile.h"
#include "SequenceRunner.h"

namespace edc_host {

// Reads the `check` key of a step node into `step`. Throws InputError.
void ReadCheckStep(const YamlFile& file, const YAML::Node& node, const std::string& where, StepInput& step);

// Checks the names the step gives against the model and the plug-in's classes. Throws InputError.
void PrepareCheckStep(const StepContext& context, const StepInput& step);

// Runs the step under the task hold: passed when every value the condition looks at meets it.
void RunCheckStep(const StepContext& context, const StepInput& step, StepOutcome& outcome);

}  // namespace edc_host
