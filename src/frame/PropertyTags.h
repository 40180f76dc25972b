#pragma once
// Tag tables built at compile time, so that each class declares its meta-data once: the full and the sparse
// table of a property (the forms of frame/PropertyTable.h are made from them), a class's table and a
// relation definition's table. The keys come in the order the host has always been given them.
#include <array>
#include <cstddef>

#include "frame/MetaTables.h"

namespace kel {
namespace configurator {
namespace meta {

constexpr const char* BoolText(bool value) { return value ? "true" : "false"; }

// The entries whose value is set, in their order, then the end marker: a key left null is left out.
template <std::size_t N>
constexpr std::array<TagEntry, N + 1> CompactTags(const std::array<TagEntry, N>& entries) {
  std::array<TagEntry, N + 1> out{};
  std::size_t used = 0;
  for (const TagEntry& e : entries)
    if (e.value != nullptr) out[used++] = e;
  return out;
}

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
           {"isReadOnly", BoolText(shape.readOnly)},
           {"noSave", BoolText(shape.noSave)},
           {"isInternal", "false"},
           {nullptr, nullptr}}};
}

// The keys after onModifyNotifyMode, for tables that set only some of them; null leaves a key out.
struct PropertyFlags {
  const char* isReadOnly;
  const char* noSave;
  const char* isInternal;
  const char* idlMapped;
  const char* ilMapped;
};

inline constexpr PropertyFlags kNoPropertyFlags = {nullptr, nullptr, nullptr, nullptr, nullptr};

using SparsePropertyTagTable = std::array<TagEntry, 14>;

// A property table of the keys given, in the usual order; displayName and defaultValue may be null too.
constexpr SparsePropertyTagTable SparsePropertyTags(const char* name, const char* displayName,
                                                    const char* type, const char* defaultValue,
                                                    const char* minOccurs, const char* maxOccurs,
                                                    const char* category, const char* notifyMode,
                                                    PropertyFlags flags = kNoPropertyFlags) {
  return CompactTags<13>({{{"name", name},
                           {"displayName", displayName},
                           {"type", type},
                           {"default", defaultValue},
                           {"minOccurs", minOccurs},
                           {"maxOccurs", maxOccurs},
                           {"category", category},
                           {"onModifyNotifyMode", notifyMode},
                           {"isReadOnly", flags.isReadOnly},
                           {"noSave", flags.noSave},
                           {"isInternal", flags.isInternal},
                           {"idlMapped", flags.idlMapped},
                           {"ilMapped", flags.ilMapped}}});
}

// How a class is made and kept: canCreate, isInternal, noSave.
struct ClassShape {
  bool canCreate;
  bool isInternal;
  bool noSave;
};

inline constexpr ClassShape kCreatableClass = {true, false, false};  // made by the user or the host, saved
inline constexpr ClassShape kAbstractClass = {false, false, false};
inline constexpr ClassShape kInternalClass = {true, true, true};  // the plug-in's own, never saved

// idlMapped and ilMapped of a class; null leaves the key out (the registrar fills "na").
struct ClassMapping {
  const char* idl;
  const char* il;
};

inline constexpr ClassMapping kUnmapped = {nullptr, nullptr};
inline constexpr ClassMapping kDutRoot = {"dut", "root"};

using ClassTagTable = std::array<TagEntry, 9>;

// displayName null leaves the key out.
constexpr ClassTagTable ClassTags(const char* name, const char* baseClass, const char* displayName,
                                  ClassShape shape, ClassMapping mapping = kUnmapped) {
  return CompactTags<8>({{{"name", name},
                          {"baseClass", baseClass},
                          {"displayName", displayName},
                          {"canCreate", BoolText(shape.canCreate)},
                          {"isInternal", BoolText(shape.isInternal)},
                          {"noSave", BoolText(shape.noSave)},
                          {"idlMapped", mapping.idl},
                          {"ilMapped", mapping.il}}});
}

// A class without a display name.
constexpr ClassTagTable ClassTags(const char* name, const char* baseClass, ClassShape shape,
                                  ClassMapping mapping = kUnmapped) {
  return ClassTags(name, baseClass, nullptr, shape, mapping);
}

using RelationTagTable = std::array<TagEntry, 7>;

// A relation definition: type ParentChild, ResultChild or CommandConfigMap; maxOccurs a number or
// "unbounded".
constexpr RelationTagTable RelationTags(const char* name, const char* type, const char* srcClassRef,
                                        const char* dstClassRef, const char* minOccurs,
                                        const char* maxOccurs) {
  return {{{"name", name},
           {"type", type},
           {"srcClassRef", srcClassRef},
           {"dstClassRef", dstClassRef},
           {"minOccurs", minOccurs},
           {"maxOccurs", maxOccurs},
           {nullptr, nullptr}}};
}

}  // namespace meta
}  // namespace configurator
}  // namespace kel
