#pragma once
// The meta-data every result property shares: read-only, not saved, category result, reported
// periodically, one value. Result tables build their property tags with ResultPropertyTags.
#include <array>

#include "frame/MetaTables.h"

namespace kel {
namespace configurator {
namespace meta {

using ResultTagTable = std::array<TagEntry, 12>;

constexpr ResultTagTable ResultPropertyTags(const char* name, const char* displayName, const char* type,
                                            const char* defaultValue) {
  return {{{"name", name},
           {"displayName", displayName},
           {"type", type},
           {"default", defaultValue},
           {"minOccurs", "1"},
           {"maxOccurs", "1"},
           {"category", "result"},
           {"onModifyNotifyMode", "periodic"},
           {"isReadOnly", "true"},
           {"noSave", "true"},
           {"isInternal", "false"},
           {nullptr, nullptr}}};
}

// Result values are kept at the end of a test and offered to new subscriptions.
inline constexpr AttributeDef kResultPropertyAttributes[] = {
    {Attr::ResultPropertyMarkForEotSave, "true"},
    {Attr::ResultPropertyIsDefaultForSubscription, "true"},
};

// Ids that name what a result belongs to survive a clear of the results.
inline constexpr AttributeDef kResultIdPropertyAttributes[] = {
    {Attr::ResultPropertyMarkForEotSave, "true"},
    {Attr::ResultPropertyIsDefaultForSubscription, "true"},
    {Attr::IsPropertyResettable, "false"},
};

}  // namespace meta
}  // namespace configurator
}  // namespace kel
