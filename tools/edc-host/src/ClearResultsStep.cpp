#include "ClearResultsStep.h"

#include "ModelBuilder.h"
#include "SecretMask.h"
#include "kelhost/ClearResultHandlerRegistry.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/Result.h"
#include "kelhost/ScriptableLocator.h"

namespace edc_host {

using kel::core::CExternalDevice;
using kel::core::CExternalDevicePort;
using kel::framework::CClearResultHandlerRegistry;
using kel::framework::CScriptable;
using kel::framework::CScriptableLocator;

namespace {

// The plug-in's handlers clear the results of the ports below the object and the custom results below
// it, never the object's own: a port has nothing below it, and naming one would clear nothing.
bool MayHoldResultsBelow(const StepContext& context, CScriptable& obj) {
  if (&obj == context.model.Project() || obj.IsTypeOf(CExternalDevice::CLASS_ID)) return true;
  const kel::framework::CMetaClass* session =
      kel::framework::CMetaClassManager::Instance().GetClass("ExternalDeviceSession");
  if (session && obj.IsTypeOf(session->GetClassId())) return true;
  kel::framework::ScriptableVec below;
  CScriptableLocator::GetObjects(below, CExternalDevicePort::CLASS_ID, &obj, CScriptableLocator::NO_FILTER);
  if (below.empty())
    CScriptableLocator::GetObjects(below, kel::framework::CResult::CLASS_ID, &obj,
                                   CScriptableLocator::NO_FILTER);
  return !below.empty();
}

std::string NothingBelowText(const std::string& name, const CScriptable& obj) {
  std::string text =
      "clearResults: nothing below " + name + " holds results, so clearing it clears nothing; ";
  const CScriptable* device = obj.GetParent();
  if (obj.IsTypeOf(CExternalDevicePort::CLASS_ID) && device)
    return text + "a port's results are cleared with its device: name \"" + device->GetName() +
           "\" (its ports and its session) or project";
  return text + "name project, a device or a session";
}

}  // namespace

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
    if (!MayHoldResultsBelow(context, *obj)) {
      outcome.errorText = context.mask.Apply(NothingBelowText(name, *obj));
      return;
    }
    handles.push_back(obj->GetObjectHandle());
    named += (named.empty() ? "" : ", ") + name;
  }
  if (handles.empty()) {
    CScriptable* project = context.model.Project();
    if (!project) {
      outcome.errorText = "the project is gone";
      return;
    }
    handles.push_back(project->GetObjectHandle());
    named = "the project";
  }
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
