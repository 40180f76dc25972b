#pragma once
// The meta-data the command properties share: category input, not notified, saved, not internal. Command
// tables build their property tags with InputPropertyTags or the shared HandleList, Session, WaitTime and
// Alias forms below; each table keeps its own defaults.
#include "frame/PropertyTags.h"

namespace kel {
namespace configurator {
namespace meta {

using CommandTagTable = PropertyTagTable;

constexpr CommandTagTable InputPropertyTags(const char* name, const char* displayName, const char* type,
                                            const char* defaultValue, const char* maxOccurs = "1",
                                            bool readOnly = false) {
  return PropertyTags(name, displayName, type, defaultValue, maxOccurs, {"input", "none", readOnly, false});
}

// The targets of a command that acts on sessions, named by project, device or session handles.
inline constexpr char kSessionHandleListName[] =
    "Project, ExternalDevice or ExternalDeviceSession handle list";

constexpr CommandTagTable HandleListTags(const char* displayName = kSessionHandleListName) {
  return InputPropertyTags("HandleList", displayName, "handle", "0", "unbounded");
}

// The one session of a command that acts on a single session.
inline constexpr CommandTagTable kSessionTags = InputPropertyTags("Session", "Session Handle", "handle", "0");

// The handle types that name a session: the session itself or its device.
inline constexpr AttributeDef kSessionHandleTypes[] = {
    {Attr::ValidHandleTypes, "ExternalDevice,ExternalDeviceSession"}};
inline constexpr AttributeDef kDeviceHandleTypes[] = {{Attr::ValidHandleTypes, "ExternalDevice"}};

// How long a run waits for the Device Vantor's replies; the default differs per command.
constexpr CommandTagTable WaitTimeTags(const char* defaultValue) {
  return InputPropertyTags("WaitTime", "Wait Time (second)", "u32", defaultValue);
}

inline constexpr AttributeDef kWaitTimeAttributes[] = {
    {Attr::PropertyDescription, "Amount of time in seconds to wait before terminate this command."}};

// The user's name of a custom command, filled from the options object.
inline constexpr CommandTagTable kAliasTags = InputPropertyTags("Alias", "Alias", "string", "", "1", true);

}  // namespace meta
}  // namespace configurator
}  // namespace kel
