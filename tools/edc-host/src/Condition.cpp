#include "Condition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "Console.h"
#include "ModelBuilder.h"
#include "NearestNames.h"
#include "PropertyAccess.h"
#include "ResultValues.h"
#include "SecretMask.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/Result.h"
#include "kelhost/ResultModule.h"
#include "kelhost/ScriptableLocator.h"

namespace edc_host {

using kel::core::CExternalDevice;
using kel::core::CExternalDevicePort;
using kel::framework::ClassId;
using kel::framework::CMetaClass;
using kel::framework::CMetaClassManager;
using kel::framework::CResult;
using kel::framework::CScriptable;
using kel::framework::CScriptableLocator;

namespace {

// The most objects an error lists; the nearest come first.
constexpr std::size_t kListedObjects = 8;

double Number(const YamlFile& file, const YAML::Node& node, const std::string& what) {
  const std::string text = file.Scalar(node, what);
  double value = 0;
  if (!ParseFiniteNumber(text, value)) file.Fail(node, what + ": \"" + text + "\" is no number");
  return value;
}

const CMetaClass* ResultClass(const std::string& name) {
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(name);
  return mc && mc->IsTypeOf(CResult::CLASS_ID) ? mc : nullptr;
}

std::vector<std::string> ResultClassNames() {
  std::vector<std::string> names;
  for (const CMetaClass* mc : CMetaClassManager::Instance().GetClasses())
    if (mc->IsTypeOf(CResult::CLASS_ID) && !mc->IsAbstract()) names.push_back(mc->GetName());
  return names;
}

// The classes of the objects that hold results of the class, as the result handlers serve them.
std::vector<ClassId> HolderClasses(ClassId resultClass) {
  std::vector<ClassId> out;
  for (kel::framework::CResultHandler* h : kel::framework::CResultModule::Instance().GetResultHandlers())
    for (const kel::framework::ResultType& t : h->GetResultTypeVector())
      if (t.resultClassId == resultClass && std::find(out.begin(), out.end(), t.configClassId) == out.end())
        out.push_back(t.configClassId);
  return out;
}

std::vector<CScriptable*> Below(ClassId classId, CScriptable* root) {
  kel::framework::ScriptableVec found;
  CScriptableLocator::GetObjects(found, classId, root, CScriptableLocator::NO_FILTER);
  return found;
}

// The object holds results of the class, or objects that do are (or, for ports, may come) below it.
bool CanHold(CScriptable& obj, const std::vector<ClassId>& holders) {
  for (ClassId c : holders) {
    if (obj.IsTypeOf(c) || !Below(c, &obj).empty()) return true;
    // A device's ports come and go with the port commands.
    if (c == CExternalDevicePort::CLASS_ID && obj.IsTypeOf(CExternalDevice::CLASS_ID)) return true;
  }
  return false;
}

// The names of the project's objects that hold results of the class, with their devices.
std::vector<std::string> HolderNames(CScriptable* project, const std::vector<ClassId>& holders) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  const auto add = [&](const std::string& name) {
    if (!name.empty() && seen.insert(name).second) names.push_back(name);
  };
  for (ClassId c : holders) {
    if (c == CExternalDevicePort::CLASS_ID)
      for (CScriptable* device : Below(CExternalDevice::CLASS_ID, project)) add(device->GetName());
    for (CScriptable* holder : Below(c, project)) {
      add(OwnerLabel(holder));
      for (CScriptable* p = holder->GetParent(); p; p = p->GetParent())
        if (p->IsTypeOf(CExternalDevice::CLASS_ID)) add(p->GetName());
    }
  }
  return names;
}

std::string ListText(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kListedObjects; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > kListedObjects)
    list += " and " + std::to_string(names.size() - kListedObjects) + " more";
  return list;
}

// The results of the class at or below the object: its own result children and those of the holders
// below it, in the order of the tree.
std::vector<CScriptable*> ResultsAtOrBelow(CScriptable& obj, const CMetaClass& rc) {
  std::vector<CScriptable*> out;
  const auto take = [&](CScriptable& holder) {
    for (CScriptable* r : holder.GetObjects(kel::framework::NULL_CLASS_ID, kel::framework::ResultChild))
      if (!r->IsDeleted() && r->IsTypeOf(rc.GetClassId()) &&
          std::find(out.begin(), out.end(), r) == out.end())
        out.push_back(r);
  };
  take(obj);
  for (ClassId c : HolderClasses(rc.GetClassId()))
    for (CScriptable* holder : Below(c, &obj)) take(*holder);
  return out;
}

bool Meets(const Condition& c, const std::string& value) {
  if (c.test == Condition::Test::Is) return value == c.text;
  if (c.test == Condition::Test::Matches) return std::regex_search(value, *c.pattern);
  double number = 0;
  if (!ParseFiniteNumber(value, number)) return false;
  switch (c.test) {
    case Condition::Test::AtMost:
      return number <= c.high;
    case Condition::Test::AtLeast:
      return number >= c.low;
    default:
      return number >= c.low && number <= c.high;
  }
}

}  // namespace

bool ParseFiniteNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

Condition ReadCondition(const YamlFile& file, const YAML::Node& node, const std::string& what) {
  file.RequireMap(node, what);
  file.CheckKeys(node, {"object", "result", "property", "is", "atMost", "atLeast", "between", "matches"},
                 what);
  Condition c;
  c.line = YamlFile::Line(node);
  c.column = YamlFile::Column(node);
  for (const char* key : {"object", "property"})
    if (!node[key]) file.Fail(node, what + ": \"" + key + "\" is required");
  c.object = file.Value(node["object"], what + ".object");
  if (c.object.isList || c.object.items.front().empty())
    file.Fail(node["object"], what + ".object: expected one object name");
  if (node["result"]) c.resultClass = file.Scalar(node["result"], what + ".result");
  c.property = file.Scalar(node["property"], what + ".property");
  const char* tests[] = {"is", "atMost", "atLeast", "between", "matches"};
  if (std::count_if(std::begin(tests), std::end(tests), [&](const char* t) { return bool(node[t]); }) != 1)
    file.Fail(node,
              what + ": give exactly one of \"is\", \"atMost\", \"atLeast\", \"between\" or \"matches\"");
  if (node["is"]) {
    c.test = Condition::Test::Is;
    c.text = file.Scalar(node["is"], what + ".is");
  } else if (node["atMost"]) {
    c.test = Condition::Test::AtMost;
    c.high = Number(file, node["atMost"], what + ".atMost");
  } else if (node["atLeast"]) {
    c.test = Condition::Test::AtLeast;
    c.low = Number(file, node["atLeast"], what + ".atLeast");
  } else if (const YAML::Node range = node["between"]; range) {
    c.test = Condition::Test::Between;
    if (!range.IsSequence() || range.size() != 2)
      file.Fail(range, what + ".between: expected [low, high], two numbers");
    c.low = Number(file, range[0], what + ".between");
    c.high = Number(file, range[1], what + ".between");
    if (c.low > c.high)
      file.Fail(range, what + ".between: the low end " + SecondsText(c.low) + " is above the high end " +
                           SecondsText(c.high));
  } else {
    c.test = Condition::Test::Matches;
    c.text = file.Scalar(node["matches"], what + ".matches");
    try {
      c.pattern = std::make_shared<const std::regex>(c.text, std::regex::ECMAScript);
    } catch (const std::regex_error& e) {
      file.Fail(node["matches"],
                what + ".matches: \"" + c.text + "\" is no regular expression (ECMAScript): " + e.what());
    }
  }
  return c;
}

void PrepareCondition(const StepContext& context, const Condition& c, const std::string& key) {
  const std::string& name = c.object.items.front();
  uint32_t handle = 0;
  if (!ParseHandle(name, handle) && !context.model.MayResolve(name))
    throw InputError(context.file, c.object.line, c.object.column, UnknownObjectText(key + ".object", name));
  CScriptable* obj = context.model.ResolveNameOrHandle(name);
  const CMetaClass* mc = nullptr;
  if (!c.resultClass.empty()) {
    mc = ResultClass(c.resultClass);
    if (!mc)
      throw InputError(context.file, c.line, c.column,
                       key + ".result: \"" + c.resultClass + "\" is no result class" +
                           DidYouMean(c.resultClass, ResultClassNames()) + " (result classes: " +
                           ListText(NearestFirst(c.resultClass, ResultClassNames())) + ")");
    const std::vector<ClassId> holders = HolderClasses(mc->GetClassId());
    if (obj && !CanHold(*obj, holders)) {
      const std::vector<std::string> can = NearestFirst(name, HolderNames(context.model.Project(), holders));
      throw InputError(context.file, c.object.line, c.object.column,
                       context.mask.Apply(key + ".object: " + name + " can hold no " + c.resultClass + " (" +
                                          (can.empty() ? std::string("no object of the project can")
                                                       : "objects that can: " + ListText(can)) +
                                          ")"));
    }
  } else if (obj) {
    mc = &obj->GetMetaClass();
  }
  try {
    if (mc) FindPropertyByName(*mc, c.property);
  } catch (const std::exception& e) {
    throw InputError(context.file, c.line, c.column, key + ".property: " + e.what());
  }
}

ConditionState Evaluate(const StepContext& context, const Condition& c) {
  ConditionState state;
  const std::string& name = c.object.items.front();
  CScriptable* obj = context.model.ResolveNameOrHandle(name);
  if (!obj) return state;
  const auto observe = [&](const CScriptable& holder, const std::string& subject) {
    try {
      state.values.push_back(
          {context.mask.Apply(subject),
           PropertyToText(holder, FindPropertyByName(holder.GetMetaClass(), c.property), context.mask)});
    } catch (const std::exception&) {
      // An object of another class than the one checked at the start: no value.
    }
  };
  if (c.resultClass.empty()) {
    observe(*obj, name + " " + c.property);
  } else if (const CMetaClass* rc = ResultClass(c.resultClass)) {
    for (CScriptable* r : ResultsAtOrBelow(*obj, *rc)) {
      const CScriptable* owner = r->GetParent();
      observe(*r,
              (owner == obj || !owner ? name : OwnerLabel(owner)) + " " + c.resultClass + "." + c.property);
    }
  }
  state.failing = state.values.size();
  for (std::size_t i = 0; i < state.values.size(); ++i)
    if (!Meets(c, state.values[i].value)) {
      state.failing = i;
      break;
    }
  return state;
}

std::string Subject(const Condition& c) {
  return c.object.items.front() + " " + (c.resultClass.empty() ? "" : c.resultClass + ".") + c.property;
}

std::string Goal(const Condition& c) {
  switch (c.test) {
    case Condition::Test::Is:
      return "\"" + c.text + "\"";
    case Condition::Test::AtMost:
      return "at most " + SecondsText(c.high);
    case Condition::Test::AtLeast:
      return "at least " + SecondsText(c.low);
    case Condition::Test::Between:
      return "between " + SecondsText(c.low) + " and " + SecondsText(c.high);
    case Condition::Test::Matches:
      break;
  }
  return "matching \"" + c.text + "\"";
}

std::string ValuesText(const ConditionState& state) {
  std::string text;
  for (const ObservedValue& v : state.values)
    text += (text.empty() ? "" : "; ") + v.subject + " is " + v.value;
  return text;
}

}  // namespace edc_host
