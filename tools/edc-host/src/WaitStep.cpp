#include "WaitStep.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "Console.h"
#include "ModelBuilder.h"
#include "PropertyAccess.h"
#include "SecretMask.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/Result.h"
#include "kelhost/TaskManager.h"

namespace edc_host {

using kel::framework::CMetaClass;
using kel::framework::CMetaClassManager;
using kel::framework::CResult;
using kel::framework::CScriptable;

namespace {

// A day; a longer wait in a sequence is a typing error.
constexpr double kMaxWaitSeconds = 86400;
constexpr auto kCheckPeriod = std::chrono::milliseconds(100);

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

double Seconds(const YamlFile& file, const YAML::Node& node, const std::string& what) {
  const std::string text = file.Scalar(node, what);
  double seconds = 0;
  if (!ParseNumber(text, seconds) || seconds < 0 || seconds > kMaxWaitSeconds)
    file.Fail(node, what + ": expected seconds from 0 to " + SecondsText(kMaxWaitSeconds) + ", got \"" +
                        text + "\"");
  return seconds;
}

WaitCondition ReadCondition(const YamlFile& file, const YAML::Node& node, const std::string& what) {
  file.RequireMap(node, what);
  file.CheckKeys(node, {"object", "result", "property", "is", "atLeast"}, what);
  WaitCondition c;
  c.line = YamlFile::Line(node);
  c.column = YamlFile::Column(node);
  for (const char* key : {"object", "property"})
    if (!node[key]) file.Fail(node, what + ": \"" + key + "\" is required");
  c.object = file.Value(node["object"], what + ".object");
  if (c.object.isList || c.object.items.front().empty())
    file.Fail(node["object"], what + ".object: expected one object name");
  if (node["result"]) c.resultClass = file.Scalar(node["result"], what + ".result");
  c.property = file.Scalar(node["property"], what + ".property");
  if (!node["is"] == !node["atLeast"]) file.Fail(node, what + ": give exactly one of \"is\" or \"atLeast\"");
  if (node["is"]) c.is = file.Scalar(node["is"], what + ".is");
  if (node["atLeast"]) {
    const std::string text = file.Scalar(node["atLeast"], what + ".atLeast");
    double bound = 0;
    if (!ParseNumber(text, bound))
      file.Fail(node["atLeast"], what + ".atLeast: \"" + text + "\" is no number");
    c.atLeast = bound;
  }
  return c;
}

const CMetaClass* ResultClass(const std::string& name) {
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(name);
  return mc && mc->IsTypeOf(CResult::CLASS_ID) ? mc : nullptr;
}

// "edge1-telnet SessionStatus", "edge1-telnet ExternalDeviceCustomPollingCommandResults.Column1"
std::string Subject(const WaitCondition& c) {
  return c.object.items.front() + " " + (c.resultClass.empty() ? "" : c.resultClass + ".") + c.property;
}

std::string Goal(const WaitCondition& c) {
  return c.atLeast ? "at least " + SecondsText(*c.atLeast) : "\"" + c.is + "\"";
}

// The value the condition looks at now, as the result tables show it; empty when there is none yet.
std::optional<std::string> CurrentValue(const StepContext& context, const WaitCondition& c) {
  CScriptable* obj = context.model.ResolveNameOrHandle(c.object.items.front());
  if (obj && !c.resultClass.empty()) {
    const CMetaClass* rc = ResultClass(c.resultClass);
    CScriptable* result = nullptr;
    for (CScriptable* r : obj->GetObjects(kel::framework::NULL_CLASS_ID, kel::framework::ResultChild))
      if (!r->IsDeleted() && rc && r->IsTypeOf(rc->GetClassId())) {
        result = r;
        break;
      }
    obj = result;
  }
  if (!obj) return std::nullopt;
  try {
    return PropertyToText(*obj, FindPropertyByName(obj->GetMetaClass(), c.property), context.mask);
  } catch (const std::exception&) {
    return std::nullopt;  // an object of another class than the one checked at the start
  }
}

bool Holds(const WaitCondition& c, const std::string& value) {
  if (!c.atLeast) return value == c.is;
  double number = 0;
  return ParseNumber(value, number) && number >= *c.atLeast;
}

}  // namespace

void ReadWaitStep(const YamlFile& file, const YAML::Node& node, const std::string& where, StepInput& step) {
  step.kind = StepKind::Wait;
  step.command = "wait";
  step.waitSeconds = Seconds(file, node["wait"], where + ".wait");
  if (node["until"]) step.until = ReadCondition(file, node["until"], where + ".until");
}

void PrepareWaitStep(const StepContext& context, const StepInput& step) {
  if (!step.until) return;
  const WaitCondition& c = *step.until;
  const std::string& name = c.object.items.front();
  uint32_t handle = 0;
  if (!ParseHandle(name, handle) && !context.model.MayResolve(name))
    throw InputError(context.file, c.object.line, c.object.column, UnknownObjectText("until.object", name));
  const CMetaClass* mc = nullptr;
  if (!c.resultClass.empty()) {
    mc = ResultClass(c.resultClass);
    if (!mc)
      throw InputError(context.file, c.line, c.column,
                       "until.result: \"" + c.resultClass + "\" is no result class");
  } else if (const CScriptable* obj = context.model.ResolveNameOrHandle(name)) {
    mc = &obj->GetMetaClass();
  }
  try {
    if (mc) FindPropertyByName(*mc, c.property);
  } catch (const std::exception& e) {
    throw InputError(context.file, c.line, c.column, std::string("until.property: ") + e.what());
  }
}

void RunWaitStep(const StepContext& context, const StepInput& step, StepOutcome& outcome) {
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  const auto deadline =
      started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step.waitSeconds));
  const auto waited = [&] {
    return SecondsText(std::round(std::chrono::duration<double>(Clock::now() - started).count() * 10) / 10);
  };
  std::string label = "step " + std::to_string(outcome.index) + " wait";
  if (step.until) label += " until " + Subject(*step.until) + " is " + Goal(*step.until);
  context.console.BeginProgress(label, step.waitSeconds);
  std::optional<std::string> value;
  bool held = false;
  const auto stopped = [&] { return context.stop && context.stop->load(); };
  for (;;) {
    if (step.until) {
      value = CurrentValue(context, *step.until);
      held = value && Holds(*step.until, *value);
    }
    const auto now = Clock::now();
    if (held || now >= deadline || stopped()) break;
    // Replies and notifications need the task hold while this step sleeps.
    kel::framework::CCtmReverseLock unhold;
    // A run that may be stopped looks at its flag as often as at a condition.
    std::this_thread::sleep_until(step.until || context.stop ? std::min(deadline, now + kCheckPeriod)
                                                             : deadline);
  }
  context.console.EndProgress();
  if (!step.until) {
    outcome.passed = true;
    outcome.status = "waited " + (Clock::now() < deadline ? waited() + " of " : std::string()) +
                     SecondsText(step.waitSeconds) + " s";
    return;
  }
  const std::string subject = context.mask.Apply(Subject(*step.until));
  outcome.passed = held;
  if (held) {
    outcome.status = subject + " is " + *value + " after " + waited() + " s";
    return;
  }
  outcome.status = subject + (value ? " is " + *value : std::string(" has no value"));
  outcome.errorText = subject + " did not reach " + context.mask.Apply(Goal(*step.until)) + " within " +
                      SecondsText(step.waitSeconds) + " s" +
                      (value ? "; last value " + *value : "; the object or its result does not exist");
}

}  // namespace edc_host
