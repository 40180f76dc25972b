#pragma once
// The meta-data every result property shares: read-only, not saved, category result, reported
// periodically, one value. Result property tables (frame/PropertyTable.h) give their tags as Result(...).
#include "frame/PropertyTable.h"
#include "frame/PropertyTags.h"

namespace kel {
namespace configurator {
namespace meta {

inline constexpr PropertyShape kResultShape = {"result", "periodic", true, true};

// A VALUE row's form.
constexpr FullPropertyForm Result(const char* displayName, const char* defaultValue) {
  return Full(displayName, defaultValue, kResultShape);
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
