/*
 * Defines the creatable project class with its parent-child relation to external devices, and
 * keeps one process-wide pointer to the active project. The pointer does not own the project:
 * setting another one destroys nothing, and null means that no project is active.
 */
#include "kelhost/Project.h"

#include "model/HostClassDef.h"

namespace kel {
namespace framework {

namespace {

const TagEntry kProjectTags[] = {{"name", "framework.Project"},
                                 {"id", "0x3000"},
                                 {"baseClass", "framework.Scriptable"},
                                 {"canCreate", "true"},
                                 {nullptr, nullptr}};
// With minOccurs 0 a project may exist without a device, and "unbounded" sets no upper limit.
const TagEntry kDevicesRelation[] = {{"name", "ParentDevices"},
                                     {"id", "0x3001"},
                                     {"type", "ParentChild"},
                                     {"srcClassRef", "framework.Project"},
                                     {"dstClassRef", "core.ExternalDevice"},
                                     {"minOccurs", "0"},
                                     {"maxOccurs", "unbounded"},
                                     {nullptr, nullptr}};

const bool s_registered = (CProject::GetMetaClassStatic(), true);

CProject* s_active = nullptr;

}  // namespace

const CMetaClass& CProject::GetMetaClassStatic() {
  static HostClassDef def(kProjectTags, &CScriptable::GetMetaClassStatic(), [] { return new CProject; }, {},
                          {kDevicesRelation});
  return def.Get();
}

const CMetaClass& CProject::GetMetaClass() const { return GetMetaClassStatic(); }

CProject* CProject::GetCurrentActiveInstance() { return s_active; }
void CProject::SetCurrentActiveInstance(CProject* project) { s_active = project; }

CProject::~CProject() {
  // The comparison keeps the active project in place when some other project is destroyed; without
  // the reset the pointer would outlive its object.
  if (s_active == this) s_active = nullptr;
}

}  // namespace framework
}  // namespace kel
