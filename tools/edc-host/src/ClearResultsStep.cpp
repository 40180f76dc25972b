/*
 * Takes a clearResults step through its three stages: reading it from YAML, checking its names
 * before the run, and carrying it out. The names travel in the step's clearObjects, where an empty
 * list stands for the whole project. Running resolves them to object handles and passes each to
 * the clear-result handler registry.
 */
#include "ClearResultsStep.h"

#include "ModelBuilder.h"
#include "SecretMask.h"
#include "kelhost/ClearResultHandlerRegistry.h"

namespace edc_host {

using kel::framework::CClearResultHandlerRegistry;
using kel::framework::CScriptable;

void ReadClearResultsStep(const YamlFile& file, const YAML::Node& node, const std::string& where,
                          StepInput& step) {
  step.kind = StepKind::ClearResults;
  step.command = "clearResults";
  step.clearObjects = file.Value(node["clearResults"], where + ".clearResults");
  std::vector<std::string>& names = step.clearObjects.items;
  // The word "all" has this meaning only as a plain value. Written as a list, ["all"], it stays
  // the name of an object.
  if (!step.clearObjects.isList && names.size() == 1 && names.front() == "all") names.clear();
  for (const std::string& name : names)
    if (name.empty()) file.Fail(node["clearResults"], where + ".clearResults: an object name is empty");
}

void PrepareClearResultsStep(const StepContext& context, const StepInput& step) {
  for (const std::string& name : step.clearObjects.items) {
    uint32_t handle = 0;
    // Text that parses as a handle passes unchecked here; whether an object has that handle shows
    // when the step runs.
    if (!ParseHandle(name, handle) && !context.model.MayResolve(name))
      throw InputError(context.file, step.clearObjects.line, step.clearObjects.column,
                       UnknownObjectText("clearResults", name));
  }
}

void RunClearResultsStep(const StepContext& context, const StepInput& step, StepOutcome& outcome) {
  const CClearResultHandlerRegistry& registry = CClearResultHandlerRegistry::Instance();
  // Without a handler nothing would be cleared, so the step fails instead of reporting success.
  if (registry.GetHandlers().empty()) {
    outcome.errorText = "no clear-results handler is registered";
    return;
  }
  // Every name first, so that a missing object clears nothing.
  std::vector<uint32_t> handles;
  std::string named;
  for (const std::string& name : step.clearObjects.items) {
    CScriptable* obj = context.model.ResolveNameOrHandle(name);
    if (!obj) {
      outcome.errorText = context.mask.Apply(UnknownObjectText("clearResults", name));
      return;
    }
    handles.push_back(obj->GetObjectHandle());
    named += (named.empty() ? "" : ", ") + name;
  }
  // No names means all results, which the project's own handle stands for.
  if (handles.empty()) {
    CScriptable* project = context.model.Project();
    if (!project) {
      outcome.errorText = "the project is gone";
      return;
    }
    handles.push_back(project->GetObjectHandle());
    named = "the project";
  }
  // An exception ends the loop, so objects earlier in the list stay cleared although the step
  // fails.
  try {
    for (uint32_t handle : handles) registry.ClearResults(handle);
  } catch (const std::exception& e) {
    outcome.errorText = context.mask.Apply(std::string("clearing the results failed: ") + e.what());
    return;
  }
  outcome.passed = true;
  outcome.status = context.mask.Apply("cleared the results of " + named);
}

}  // namespace edc_host
