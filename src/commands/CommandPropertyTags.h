#pragma once
// The meta-data the command properties share: category input, not notified, saved, not internal. Command
// property tables (frame/PropertyTable.h) give their tags as Input(...) or the shared HandleList, Session,
// WaitTime and Alias forms below; each table keeps its own defaults.
#include "frame/PropertyTable.h"
#include "frame/PropertyTags.h"

namespace kel {
namespace configurator {
namespace meta {

constexpr PropertyShape InputShape(bool readOnly) { return {"input", "none", readOnly, false}; }

constexpr FullPropertyForm Input(const char* displayName, const char* defaultValue, bool readOnly = false) {
  return Full(displayName, defaultValue, InputShape(readOnly));
}

// The targets of a command that acts on sessions, named by project, device or session handles: a LIST row
// of type Handle.
inline constexpr char kSessionHandleListName[] =
    "Project, ExternalDevice or ExternalDeviceSession handle list";

constexpr FullPropertyForm HandleListInput(const char* displayName = kSessionHandleListName) {
  return Input(displayName, "0");
}

// The one session of a command that acts on a single session: a VALUE row of type Handle.
constexpr FullPropertyForm SessionInput() { return Input("Session Handle", "0"); }

// The handle types that name a session: the session itself or its device.
inline constexpr AttributeDef kSessionHandleTypes[] = {
    {Attr::ValidHandleTypes, "ExternalDevice,ExternalDeviceSession"}};
inline constexpr AttributeDef kDeviceHandleTypes[] = {{Attr::ValidHandleTypes, "ExternalDevice"}};

// How long a run waits for the Device Vantor's replies; the default differs per command.
constexpr FullPropertyForm WaitTimeInput(const char* defaultValue) {
  return Input("Wait Time (second)", defaultValue);
}

inline constexpr AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription, "Amount of time in seconds to wait before terminate this command."}};

// The user's name of a custom command, filled from the options object.
constexpr FullPropertyForm AliasInput() { return Input("Alias", "", true); }

}  // namespace meta
}  // namespace configurator
}  // namespace kel
