/*
 * Describes one port of an external device: a child object with a PortStatus property and a way
 * back to its device. CExternalDevice::SetPortsInfo creates the ports, names them and sets their
 * status.
 */
#include "kelhost/ExternalDevicePort.h"

#include "kelhost/ExternalDevice.h"
#include "model/HostClassDef.h"

namespace kel {
namespace core {

using namespace framework;

namespace {

const TagEntry kPortTags[] = {{"name", "core.ExternalDevicePort"},     {"id", "0x1005000"},
                              {"baseClass", "framework.Scriptable"},   {"canCreate", "true"},
                              {"displayName", "External Device Port"}, {nullptr, nullptr}};
// The category and notify mode must be values CMetaProperty::Init knows, otherwise building the
// class throws.
const TagEntry kPortStatusTags[] = {{"name", "PortStatus"},
                                    {"id", "0x1005001"},
                                    {"type", "string"},
                                    {"category", "state"},
                                    {"displayName", "Port Status"},
                                    {"onModifyNotifyMode", "instant"},
                                    {nullptr, nullptr}};

// Registers the port class at load time, so its id is known before a device creates its first
// port.
const bool s_registered = (CExternalDevicePort::GetMetaClassStatic(), true);

}  // namespace

const CMetaClass& CExternalDevicePort::GetMetaClassStatic() {
  static HostClassDef def(kPortTags, &CScriptable::GetMetaClassStatic(),
                          [] { return new CExternalDevicePort; }, {{kPortStatusTags, {}}}, {});
  return def.Get();
}

const CMetaClass& CExternalDevicePort::GetMetaClass() const { return GetMetaClassStatic(); }

CExternalDevice* CExternalDevicePort::GetDevice() const {
  // Gives null when there is no parent or the parent is not a device, so callers have to check the
  // result.
  return dynamic_cast<CExternalDevice*>(GetParent());
}

}  // namespace core
}  // namespace kel
