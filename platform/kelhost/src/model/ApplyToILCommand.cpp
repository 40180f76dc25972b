/*
 * The command that applies the active project in two passes. DoRun first runs the validators over
 * their target objects and stops if errors were reported; only then do the handlers run, and the
 * objects they recorded are marked clean. Both passes take handles from Targets and look each one
 * up again just before use.
 */
#include "kelhost/ApplyToILCommand.h"

#include "kelhost/ApplyContext.h"
#include "kelhost/ApplyToILHandlerRegistry.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableLocator.h"
#include "kelhost/ValidatorRegistry.h"
#include "model/HostClassDef.h"

namespace kel {
namespace framework {

namespace {

const TagEntry kApplyTags[] = {{"name", "framework.ApplyToILCommand"},
                               {"id", "0x8000"},
                               {"baseClass", "framework.Command"},
                               {"canCreate", "true"},
                               {"isInternal", "true"},
                               {"noSave", "true"},
                               {"displayName", "Apply"},
                               {nullptr, nullptr}};

// Builds the metaclass during static initialisation, before anyone asks for it by type.
const bool s_registered = (CApplyToILCommand::GetMetaClassStatic(), true);

// Handles of the objects of the class, the project included, in tree order.
std::vector<StcHandle> Targets(CProject& project, ClassId classId, bool includeUnchanged) {
  ScriptableVec objs;
  if (project.IsTypeOf(classId)) objs.push_back(&project);
  ScriptableVec below;
  CScriptableLocator::GetObjects(below, classId, &project);
  objs.insert(objs.end(), below.begin(), below.end());
  // Handles instead of pointers, because a callback may delete an object that comes later in the
  // list.
  std::vector<StcHandle> out;
  for (CScriptable* o : objs)
    if (includeUnchanged || o->GetObjectState() != STATE_CLEAN) out.push_back(o->GetObjectHandle());
  return out;
}

}  // namespace

const CMetaClass& CApplyToILCommand::GetMetaClassStatic() {
  static HostClassDef def(kApplyTags, &CCommand::GetMetaClassStatic(), [] { return new CApplyToILCommand; },
                          {}, {});
  return def.Get();
}

const CMetaClass& CApplyToILCommand::GetMetaClass() const { return GetMetaClassStatic(); }

void CApplyToILCommand::DoRun() {
  CProject* project = CProject::GetCurrentActiveInstance();
  if (!project) throw CCommandErrorException("There is no active project to apply");
  auto& handles = CHandleRegistry::Instance();

  ValidationContext validation;
  for (const auto& v : ValidatorRegistry::Instance().GetValidators()) {
    // The list is built anew for each validator, so it reflects changes made by earlier callbacks.
    for (StcHandle h : Targets(*project, v.classId, v.includeUnchanged)) {
      CScriptable* obj = handles.Find(h);
      if (!obj || obj->IsDeleted()) continue;
      validation.SetCurrentObject(obj);
      v.validator(validation);
    }
  }
  // Tested after all validators have run, so one failure can report errors from several of them.
  if (validation.HasErrors()) throw CCommandErrorException(validation.GetErrorText());

  ApplyContext ctx(this);
  for (const auto& a : ApplyToILHandlerRegistry::Instance().GetHandlers()) {
    for (StcHandle h : Targets(*project, a.classId, a.includeUnchanged)) {
      CScriptable* obj = handles.Find(h);
      if (!obj || obj->IsDeleted()) continue;
      ctx.SetCurrentObject(obj);
      a.handler(ctx);
    }
  }
  // Marking objects clean waits until the last handler is done; otherwise a later handler without
  // includeUnchanged would skip objects that an earlier one had recorded.
  ctx.Commit();
}

}  // namespace framework
}  // namespace kel
