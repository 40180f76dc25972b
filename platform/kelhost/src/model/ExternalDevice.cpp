/*
 * Models an external device whose ports are child objects, and declares its properties and the
 * port relation to the meta-class system. The HostName property drives SetHostname, both at
 * initialization and on later changes. SetPortsInfo brings the children in line with a list of
 * names: it marks surplus ports for deletion, creates missing ones, updates statuses and finally
 * rewrites PortList.
 */
#include "kelhost/ExternalDevice.h"

#include <set>

#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ScriptableCreator.h"
#include "model/HostClassDef.h"

namespace kel {
namespace core {

using namespace framework;

namespace {

const TagEntry kDeviceTags[] = {{"name", "core.ExternalDevice"},       {"id", "0x1004000"},
                                {"baseClass", "framework.Scriptable"}, {"canCreate", "true"},
                                {"displayName", "External Device"},    {nullptr, nullptr}};
const TagEntry kDeviceTypeTags[] = {
    {"name", "DeviceType"}, {"id", "0x01004001"},           {"type", "string"},
    {"category", "config"}, {"displayName", "Device Type"}, {"onModifyNotifyMode", "instant"},
    {nullptr, nullptr}};
const TagEntry kHostNameTags[] = {{"name", "HostName"},
                                  {"id", "0x01004002"},
                                  {"type", "string"},
                                  {"default", "127.0.0.1"},
                                  {"category", "config"},
                                  {"displayName", "Host Address"},
                                  {"onModifyNotifyMode", "instant"},
                                  {nullptr, nullptr}};
const TagEntry kEnablePrivilegeTags[] = {{"name", "EnablePrivilege"},
                                         {"id", "0x01004004"},
                                         {"type", "bool"},
                                         {"default", "false"},
                                         {"category", "config"},
                                         {"displayName", "Enable Privilege"},
                                         {"onModifyNotifyMode", "instant"},
                                         {nullptr, nullptr}};
const TagEntry kPrivilegedPasswordTags[] = {{"name", "PrivilegedPassword"},
                                            {"id", "0x01004005"},
                                            {"type", "string"},
                                            {"category", "config"},
                                            {"displayName", "Privileged Password"},
                                            {"onModifyNotifyMode", "instant"},
                                            {nullptr, nullptr}};
const TagEntry kPortListTags[] = {{"name", "PortList"},
                                  {"id", "0x01004006"},
                                  {"type", "string"},
                                  {"maxOccurs", "unbounded"},
                                  {"category", "state"},
                                  {"displayName", "Ports"},
                                  {"onModifyNotifyMode", "instant"},
                                  {"collectionType", "vector"},
                                  {nullptr, nullptr}};
// Declares the device as source and the port as destination of a ParentChild relation. The class
// names here must match the name tags of the two classes.
const TagEntry kPortsRelation[] = {{"name", "ParentPorts"},
                                   {"id", "0x01004007"},
                                   {"type", "ParentChild"},
                                   {"srcClassRef", "core.ExternalDevice"},
                                   {"dstClassRef", "core.ExternalDevicePort"},
                                   {"minOccurs", "0"},
                                   {"maxOccurs", "unbounded"},
                                   {nullptr, nullptr}};

// Forces registration at load time, so the class can be found by id or name before any device
// exists.
const bool s_registered = (CExternalDevice::GetMetaClassStatic(), true);

}  // namespace

// The definition is built on the first call and kept in a static. Asking for the base meta-class
// as an argument makes sure the base is built first, whatever the order of static initialization
// between source files.
const CMetaClass& CExternalDevice::GetMetaClassStatic() {
  static HostClassDef def(kDeviceTags, &CScriptable::GetMetaClassStatic(), [] { return new CExternalDevice; },
                          {{kDeviceTypeTags, {}},
                           {kHostNameTags, {}},
                           {kEnablePrivilegeTags, {}},
                           {kPrivilegedPasswordTags, {}},
                           {kPortListTags, {}}},
                          {kPortsRelation});
  return def.Get();
}

const CMetaClass& CExternalDevice::GetMetaClass() const { return GetMetaClassStatic(); }

bool CExternalDevice::OnInit() {
  SetHostname(GetHostName().ToString());
  return true;
}

void CExternalDevice::OnPropertyModified(Property& prop) {
  // Only HostName has a side effect; changes to the other properties need no action here.
  if (prop.GetPropertyId() == PROP_HOST_NAME) SetHostname(GetHostName().ToString());
}

// Returns a separate list, so creating or deleting ports later does not alter it. Objects that
// fail the cast are left out, so the result holds no null pointers.
std::vector<CExternalDevicePort*> CExternalDevice::GetPorts() const {
  std::vector<CExternalDevicePort*> out;
  for (CScriptable* o : GetObjects(CExternalDevicePort::CLASS_ID, ParentChild))
    if (auto* p = dynamic_cast<CExternalDevicePort*>(o)) out.push_back(p);
  return out;
}

// Names and statuses are paired by index, and the first occurrence of a repeated name wins. With
// names A, B, A and statuses up, down, idle, port A gets up, B gets down, and the third pair is
// ignored.
void CExternalDevice::SetPortsInfo(const std::vector<std::string>& names,
                                   const std::vector<std::string>& statuses) {
  std::vector<std::string> listed;
  std::set<std::string> seen;
  // insert reports true only for a new name, so listed keeps the order of first appearance without
  // duplicates.
  for (const auto& n : names)
    if (seen.insert(n).second) listed.push_back(n);

  const StcHandle self = GetObjectHandle();
  // An empty list of names marks all ports for deletion.
  for (CExternalDevicePort* port : GetPorts())
    if (!seen.count(port->GetName())) port->MarkDelete();
  // Deleting ports can run code that removes this device as well. The handle was saved beforehand,
  // so the check does not touch a member.
  if (!CHandleRegistry::Instance().Find(self)) return;

  std::set<std::string> done;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (!done.insert(name).second) continue;
    CExternalDevicePort* port = nullptr;
    // Fetches the ports again for each name, so the search does not rely on pointers from before
    // the previous step. If several ports share the name, the last one is used.
    for (CExternalDevicePort* p : GetPorts())
      if (p->GetName() == name) port = p;
    if (!port) {
      port =
          dynamic_cast<CExternalDevicePort*>(CScriptableCreator::Create(CExternalDevicePort::CLASS_ID, this));
      if (!port) throw CKelRunTimeError("Creating port " + name + " of " + GetDebugName() + " failed");
      // The name is the key by which the next call recognizes this port, so it is set right after
      // creation.
      port->SetName(name);
    }
    // A port with no matching status keeps the one it has: with three names and one status, only
    // the first port is updated.
    if (i < statuses.size()) port->SetPortStatus(statuses[i]);
  }
  // Written last, so the list changes only after the ports have been handled; a failed creation
  // above leaves the old list in place.
  GetCollection<std::string>(PROP_PORT_LIST).Set(listed);
}

}  // namespace core
}  // namespace kel
