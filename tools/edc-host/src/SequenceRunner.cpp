#include "SequenceRunner.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "CheckStep.h"
#include "ClearResultsStep.h"
#include "Console.h"
#include "InputError.h"
#include "ModelBuilder.h"
#include "NearestNames.h"
#include "PropertyAccess.h"
#include "SecretMask.h"
#include "WaitStep.h"
#include "kelhost/ApplyToILCommand.h"
#include "kelhost/Attribute.h"
#include "kelhost/Command.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/HostInterrupt.h"
#include "kelhost/KelSystem.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/PassFailCommand.h"
#include "kelhost/RpcManager.h"
#include "kelhost/ScriptableCreator.h"

namespace edc_host {

using kel::framework::CCommand;
using kel::framework::CHandleRegistry;
using kel::framework::CHostInterrupt;
using kel::framework::CMetaClass;
using kel::framework::CMetaClassManager;
using kel::framework::CMetaProperty;
using kel::framework::CPassFailCommand;
using kel::framework::CRpcManager;
using kel::framework::CScriptable;
using kel::framework::CScriptableCreator;
using kel::framework::PropertyType;

SequenceRunner::SequenceRunner(const SequenceInput& input, ModelBuilder& model, SecretMask& mask,
                               Console& console)
    : m_input(input), m_model(model), m_mask(mask), m_console(console) {}

const StepInput& SequenceRunner::Step(std::size_t i) const {
  return i < m_input.steps.size() ? m_input.steps[i] : m_input.teardown[i - m_input.steps.size()];
}

namespace {

std::vector<std::string> CommandClassNames() {
  std::vector<std::string> names;
  for (const CMetaClass* mc : CMetaClassManager::Instance().GetClasses())
    if (mc->IsTypeOf(CCommand::CLASS_ID) && !mc->IsAbstract()) names.push_back(mc->GetName());
  return names;
}

}  // namespace

void SequenceRunner::Prepare() {
  const std::string& file = m_input.path;
  const StepContext context = Context();
  const std::size_t count = m_input.steps.size() + m_input.teardown.size();
  for (std::size_t i = 0; i < count; ++i) {
    const StepInput& step = Step(i);
    if (step.kind == StepKind::Wait) PrepareWaitStep(context, step);
    if (step.kind == StepKind::Check) PrepareCheckStep(context, step);
    if (step.kind == StepKind::ClearResults) PrepareClearResultsStep(context, step);
    if (step.kind != StepKind::Command) continue;
    const CMetaClass* mc = CMetaClassManager::Instance().GetClass(step.command);
    if (!mc)
      throw InputError(
          file, step.line, step.column,
          "unknown command class \"" + step.command + "\"" + DidYouMean(step.command, CommandClassNames()));
    if (!mc->IsTypeOf(CCommand::CLASS_ID))
      throw InputError(file, step.line, step.column, "class \"" + step.command + "\" is not a command");
    if (mc->IsAbstract())
      throw InputError(file, step.line, step.column, "command class \"" + step.command + "\" is abstract");
    // Check every property before anything is created, so a bad file leaves no half-made commands.
    for (const PropertySetting& s : step.properties) {
      const CMetaProperty* prop = nullptr;
      try {
        prop = &FindPropertyByName(*mc, s.name);
      } catch (const std::exception& e) {
        throw InputError(file, s.line, s.column, e.what());
      }
      RefuseReadOnly(file, s, *prop);
      if (SecretMask::IsSecretName(s.name))
        for (const auto& item : s.value.items) m_mask.Add(item);
      if (prop->GetType() != PropertyType::Handle) continue;
      for (const std::string& name : s.value.items) {
        if (name.empty() && s.value.items.size() == 1 && prop->IsCollection()) break;
        uint32_t handle = 0;
        if (!ParseHandle(name, handle) && !m_model.MayResolve(name))
          throw InputError(file, s.value.line, s.value.column, UnknownObjectText(s.name, name));
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    const StepInput& step = Step(i);
    if (step.kind != StepKind::Command) {
      m_commands.push_back(0);
      continue;
    }
    const CMetaClass* mc = CMetaClassManager::Instance().GetClass(step.command);
    CScriptable* obj = nullptr;
    try {
      obj = CScriptableCreator::Create(*mc, nullptr);
    } catch (const std::exception& e) {
      throw InputError(file, step.line, step.column, "cannot create " + step.command + ": " + e.what());
    }
    if (!obj) throw InputError(file, step.line, step.column, "the command " + step.command + " was refused");
    m_commands.push_back(obj->GetObjectHandle());
    if (!step.name.empty()) obj->SetName(step.name);
    for (const PropertySetting& s : step.properties) {
      const CMetaProperty& prop = FindPropertyByName(*mc, s.name);
      if (prop.GetType() == PropertyType::Handle) continue;
      ApplySetting(file, *obj, s, nullptr);
    }
  }
}

std::vector<StepOutcome> SequenceRunner::Run(const std::function<void(const StepOutcome&)>& stepEnded) {
  std::vector<StepOutcome> out;
  const auto ended = [&](StepOutcome o) {
    m_console.Out(FormatStepLine(o));
    for (const std::string& line : FormatFileChanges(o.files)) m_console.Out(line);
    if (stepEnded) stepEnded(o);
    out.push_back(std::move(o));
  };
  const auto reason = [this](bool teardown) {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    return teardown ? m_teardownStopReason : m_stopReason;
  };
  for (std::size_t i = 0; i < m_input.steps.size(); ++i) {
    if (!Begin(false)) {
      ended(Skipped(i, reason(false)));
      continue;
    }
    StepOutcome o = RunStep(i, &m_stop);
    if (End(false)) {
      Interrupted(o, reason(false));
    } else if (m_input.stopOnFailure && !o.AsExpected()) {
      RequestStop("step " + std::to_string(o.index) + " did not end as expected");
    }
    ended(std::move(o));
  }
  {
    std::lock_guard<std::mutex> lock(m_stopMutex);
    m_inTeardown = true;
    // A stop ended the steps' waits; the teardown's must work.
    if (!m_teardownStop.load()) CHostInterrupt::Clear();
  }
  for (std::size_t i = m_input.steps.size(); i < m_commands.size(); ++i) {
    StepOutcome o = Begin(true) ? RunStep(i, &m_teardownStop) : Skipped(i, reason(true));
    if (!o.skipped && End(true)) Interrupted(o, reason(true));
    o.teardown = true;
    ended(std::move(o));
  }
  return out;
}

bool SequenceRunner::Begin(bool teardown) {
  std::lock_guard<std::mutex> lock(m_stopMutex);
  if ((teardown ? m_teardownStop : m_stop).load()) return false;
  m_running = teardown ? Running::TeardownStep : Running::Step;
  return true;
}

bool SequenceRunner::End(bool teardown) {
  std::lock_guard<std::mutex> lock(m_stopMutex);
  m_running = Running::None;
  return (teardown ? m_teardownStop : m_stop).load();
}

void SequenceRunner::Interrupted(StepOutcome& o, const std::string& reason) const {
  // Whatever the command made of it, it did not run its course. The engine's own " interrupted" says
  // nothing more.
  o.interrupted = true;
  o.passed = false;
  const bool own = o.errorText.empty() || o.errorText == " interrupted";
  o.errorText = "interrupted (" + m_mask.Apply(reason) + ")" + (own ? std::string() : ": " + o.errorText);
}

void SequenceRunner::RequestStop(const std::string& reason) {
  std::lock_guard<std::mutex> lock(m_stopMutex);
  if (m_stop.load() || m_inTeardown) return;
  m_stopReason = reason;
  m_stop.store(true);
  if (m_running == Running::Step) CHostInterrupt::Request();
}

void SequenceRunner::StopTeardown(const std::string& reason) {
  std::lock_guard<std::mutex> lock(m_stopMutex);
  if (m_teardownStop.load()) return;
  if (!m_stop.load()) {
    m_stopReason = reason;
    m_stop.store(true);
  }
  m_teardownStopReason = reason;
  m_teardownStop.store(true);
  CHostInterrupt::Request();
}

StepOutcome SequenceRunner::Outcome(std::size_t i) const {
  const StepInput& step = Step(i);
  StepOutcome o;
  o.index = static_cast<int>(i) + 1;
  o.command = step.command;
  o.name = m_mask.Apply(step.name);
  o.expectPassed = step.expectPassed;
  o.handle = m_commands[i];
  return o;
}

StepOutcome SequenceRunner::Skipped(std::size_t i, const std::string& reason) const {
  StepOutcome o = Outcome(i);
  o.skipped = true;
  o.status = "not run: " + m_mask.Apply(reason);
  return o;
}

namespace {

// Commands that the sequencer applies the configuration for before they run.
bool RequiresApply(const CMetaClass& mc) {
  // Walks from the class towards its bases and stops at the first attribute found, so a derived
  // class can override its base, for instance with false over true.
  for (const CMetaClass* c = &mc; c; c = c->GetBase())
    if (const kel::framework::Attribute* a =
            c->FindAttribute(kel::framework::AttributeTypes::RequireApplyToIL))
      return a->IsBool() ? a->GetBoolValue() : a->ToString() == "true";
  return false;
}

// The host's apply of the active project: validators, then apply handlers. Empty on success, else the
// text it failed with.
std::string ApplyProject() {
  CScriptable* obj =
      CScriptableCreator::Create(kel::framework::CApplyToILCommand::GetMetaClassStatic(), nullptr);
  auto* apply = dynamic_cast<CCommand*>(obj);
  if (!apply) return "the apply command could not be created";
  const uint32_t handle = apply->GetObjectHandle();
  std::string error;
  if (!apply->Execute(false))
    error = apply->GetErrorText().empty() ? apply->GetStatus() : apply->GetErrorText();
  // The command may have removed itself during Execute, so it is marked only if its handle still
  // leads to the same object.
  if (CHandleRegistry::Instance().Find(handle) == apply) apply->MarkDelete();
  return error;
}

// Uses the steady clock, so a change of the system time during a step does not distort its
// duration.
int64_t MillisecondsSince(std::chrono::steady_clock::time_point started) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
      .count();
}

// The replies a command's requests have had so far: each request goes to one session. Read by the
// progress thread, so only the RPC manager's counters and atomics.
class AnswerCount {
 public:
  AnswerCount() { Restart(); }
  // The manager's counters cover more than one command, so the current totals become the baseline
  // that Text subtracts.
  void Restart() {
    m_awaited = CRpcManager::Instance().AwaitedReplyCount();
    m_answered = CRpcManager::Instance().AnsweredReplyCount();
  }
  // "312 of 1000 sessions answered", or empty before the first request.
  std::string Text() const {
    // Answers first: a request sent in between then never shows as answered before it was sent.
    const uint64_t answered = CRpcManager::Instance().AnsweredReplyCount() - m_answered;
    const uint64_t awaited = CRpcManager::Instance().AwaitedReplyCount() - m_awaited;
    if (awaited == 0) return std::string();
    // With baselines of 500 and 500 and totals of 1500 awaited and 812 answered, this gives "312
    // of 1000". The minimum matters when a late reply to a request from before the baseline
    // arrives: 3 answers to 2 requests show as "2 of 2".
    return std::to_string(std::min(answered, awaited)) + " of " + std::to_string(awaited) +
           " sessions answered";
  }

 private:
  std::atomic<uint64_t> m_awaited{0};
  std::atomic<uint64_t> m_answered{0};
};

}  // namespace

StepContext SequenceRunner::Context(const std::atomic<bool>* stop) const {
  return {m_input.path, m_model, m_mask, m_console, stop};
}

StepOutcome SequenceRunner::RunStep(std::size_t i, const std::atomic<bool>* stop) {
  const StepInput& step = Step(i);
  StepOutcome o = Outcome(i);
  if (step.kind != StepKind::Command) {
    const auto started = std::chrono::steady_clock::now();
    if (step.kind == StepKind::Wait) RunWaitStep(Context(stop), step, o);
    if (step.kind == StepKind::Check) RunCheckStep(Context(stop), step, o);
    if (step.kind == StepKind::ClearResults) RunClearResultsStep(Context(stop), step, o);
    o.durationMs = MillisecondsSince(started);
    return o;
  }
  auto* cmd = dynamic_cast<CCommand*>(CHandleRegistry::Instance().Find(m_commands[i]));
  if (!cmd || cmd->IsDeleted()) {
    o.errorText = "the command object is gone";
    m_commands[i] = 0;
    return o;
  }
  const auto started = std::chrono::steady_clock::now();
  std::string setupError;
  for (const PropertySetting& s : step.properties) {
    const CMetaProperty& prop = FindPropertyByName(cmd->GetMetaClass(), s.name);
    if (prop.GetType() != PropertyType::Handle) continue;
    try {
      ApplySetting(m_input.path, *cmd, s, &m_model);
    } catch (const std::exception& e) {
      setupError = e.what();
      break;
    }
  }
  if (setupError.empty()) {
    std::optional<double> bound;
    if (const CMetaProperty* wait = cmd->GetMetaClass().FindProperty("WaitTime"))
      bound = std::strtod(cmd->GetAsString(wait->GetId()).c_str(), nullptr);
    auto answers = std::make_shared<AnswerCount>();
    m_console.BeginProgress("step " + std::to_string(o.index) + " " + step.command, bound,
                            [answers] { return answers->Text(); });
    const std::string dataDir = kel::framework::CKelSystem::GetApplicationCommonDataPath();
    // The first command step walks the folder; the later ones look only at what changed.
    if (!m_fileChanges || m_fileChanges->Root() != dataDir)
      m_fileChanges = std::make_unique<FileChangeTracker>(dataDir);
    else
      m_fileChanges->StepBegins();
    try {
      if (RequiresApply(cmd->GetMetaClass())) {
        const std::string applyError = ApplyProject();
        if (!applyError.empty()) setupError = "the configuration could not be applied: " + applyError;
      }
      // The apply's own requests are answered by now; count the command's from here.
      answers->Restart();
      if (setupError.empty()) cmd->Execute(false);
    } catch (const std::exception& e) {
      // Execute turns a failed run into the command's state; anything escaping it is the host's own fault.
      setupError = std::string("the command could not run: ") + e.what();
    }
    m_console.EndProgress();
    o.files = m_fileChanges->StepEnds();
  }
  o.durationMs = MillisecondsSince(started);
  if (CHandleRegistry::Instance().Find(m_commands[i]) != cmd) {
    o.errorText = "the command deleted itself";
    m_commands[i] = 0;
    return o;
  }
  o.passed = setupError.empty() && cmd->IsPassed();
  if (auto* pf = dynamic_cast<CPassFailCommand*>(cmd)) o.passFailState = pf->GetPassFailState();
  o.status = m_mask.Apply(cmd->GetStatus());
  o.errorText = m_mask.Apply(setupError.empty() ? cmd->GetErrorText() : setupError);
  return o;
}

const char* OutcomeText(const StepOutcome& o) {
  if (o.skipped) return "skipped";
  return o.passed ? "passed" : "failed";
}

namespace {

// "step 3 (teardown) ExternalDeviceSessionDisconnectCommand "disconnect"", the colon after the number.
std::string StepTitle(const StepOutcome& o, const char* colon) {
  std::string title =
      "step " + std::to_string(o.index) + (o.teardown ? " (teardown)" : "") + colon + " " + o.command;
  if (!o.name.empty()) title += " \"" + o.name + "\"";
  return title;
}

}  // namespace

std::string UnexpectedText(const StepOutcome& o) {
  if (!o.passed) return o.errorText.empty() ? (o.status.empty() ? "failed" : o.status) : o.errorText;
  return "passed, but it was expected to fail";
}

std::vector<std::string> FormatUnexpectedSteps(const std::vector<StepOutcome>& outcomes) {
  std::vector<std::string> lines;
  for (const StepOutcome& o : outcomes)
    if (!o.skipped && !o.AsExpected()) lines.push_back("  " + StepTitle(o, "") + ": " + UnexpectedText(o));
  if (!lines.empty()) lines.insert(lines.begin(), "Not as expected:");
  return lines;
}

std::string FormatStepLine(const StepOutcome& o) {
  std::string line = StepTitle(o, ":");
  line += std::string(" ") + OutcomeText(o);
  line += "; status \"" + o.status + "\"; error \"" + o.errorText + "\"";
  if (o.interrupted)
    line += "  <-- interrupted";
  else if (!o.skipped && !o.AsExpected())
    line += std::string("  <-- expected ") + (o.expectPassed ? "passed" : "failed");
  return line;
}

}  // namespace edc_host
