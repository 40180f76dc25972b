#pragma once
// The full tag table of an ordinary property, built at compile time: the shared forms of the command and
// result properties are made from it.
#include <array>

#include "frame/MetaTables.h"

namespace kel {
namespace configurator {
namespace meta {

using PropertyTagTable = std::array<TagEntry, 12>;

struct PropertyShape {
  const char* category;
  const char* notifyMode;
  bool readOnly;
  bool noSave;
};

constexpr PropertyTagTable PropertyTags(const char* name, const char* displayName, const char* type,
                                        const char* defaultValue, const char* maxOccurs,
                                        PropertyShape shape) {
  return {{{"name", name},
           {"displayName", displayName},
           {"type", type},
           {"default", defaultValue},
           {"minOccurs", "1"},
           {"maxOccurs", maxOccurs},
           {"category", shape.category},
           {"onModifyNotifyMode", shape.notifyMode},
           {"isReadOnly", shape.readOnly ? "true" : "false"},
           {"noSave", shape.noSave ? "true" : "false"},
           {"isInternal", "false"},
           {nullptr, nullptr}}};
}

}  // namespace meta
}  // namespace configurator
}  // namespace kel
