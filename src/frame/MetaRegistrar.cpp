/*
 * Checks a class's declarative table and turns it into live host meta objects. Build drives the
 * work in two phases. The first merges each tag table with its defaults, makes the enumerations,
 * properties and attributes and throws CKelLogicError on a contradiction. The second hands raw
 * pointers to the host, starting with the meta-class and ending with the default store. The
 * helpers share m_name for error texts and m_attributes for ownership, so Build must set the name
 * before it calls them. The objects must stay alive as long as the host holds them, even when the
 * second phase fails.
 */
#include "frame/MetaRegistrar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "kelhost/MetaClassInfo.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/RelationManager.h"
#include "kelhost/TagInfo.h"

namespace kel {
namespace configurator {
namespace meta {

using ::kel::framework::Attribute;
using ::kel::framework::CKelLogicError;
using ::kel::framework::ClassId;
using ::kel::framework::CMetaClass;
using ::kel::framework::CMetaProperty;
using ::kel::framework::CowDataStore;
using ::kel::framework::MetaClassInfo;
using ::kel::framework::MetaEnumerationInfo;
using ::kel::framework::TagInfo;

namespace {

using Defaults = std::vector<std::pair<const char*, const char*>>;

// One rule set per kind of tag table. A key found in none of the three lists is refused, so a new
// tag has to be entered here before a table may use it.
struct KeyRules {
  const char* kind;                   // "class", "property", "relation" for error texts
  std::vector<const char*> required;  // must be in the table
  // An absent optional key stays absent from the merged table, whereas an absent key of `defaults`
  // is added with its value.
  std::vector<const char*> optional;  // may be in the table
  Defaults defaults;                  // filled when absent; also allowed in the table
};

// Function-local, since classes register from static initialisers of other files.
const KeyRules& ClassRules() {
  static const KeyRules rules = {"class",
                                 {"name", "baseClass", "canCreate", "isInternal", "noSave"},
                                 {"displayName"},
                                 {{"isSingleton", "false"},
                                  {"isReadOnly", "false"},
                                  {"profile", "none"},
                                  {"idlMapped", "na"},
                                  {"ilMapped", "na"}}};
  return rules;
}

// A property may leave out noSave and isInternal and gets false for both, while ClassRules demands
// them. "default" is optional and has no filled value, so a property without it passes no
// "default" tag on.
const KeyRules& PropertyRules() {
  static const KeyRules rules = {"property",
                                 {"name", "type", "minOccurs", "maxOccurs", "category", "onModifyNotifyMode"},
                                 {"displayName", "default"},
                                 {{"isReadOnly", "false"},
                                  {"noSave", "false"},
                                  {"isInternal", "false"},
                                  {"nullable", "false"},
                                  {"collectionType", "vector"},
                                  {"idlMapped", "true"},
                                  {"ilMapped", "true"},
                                  {"format", "number"},
                                  {"precision", ""},
                                  {"databaseType", "DEFAULT"},
                                  {"isDataStream", "false"},
                                  {"isDeprecated", "false"},
                                  {"replaces", ""}}};
  return rules;
}

// The optional list is empty, so a displayName on a relation is refused as an unknown tag.
const KeyRules& RelationRules() {
  static const KeyRules rules = {"relation",
                                 {"name", "type", "srcClassRef", "dstClassRef", "minOccurs", "maxOccurs"},
                                 {},
                                 {{"saveAtSource", "true"},
                                  {"allowDuplicate", "false"},
                                  {"embedSrcInIlClass", "false"},
                                  {"embedDstInIlClass", "false"},
                                  {"srcName", "none"},
                                  {"dstName", "none"}}};
  return rules;
}

// Pads to eight uppercase hex digits: 0x1F gives "0x0000001F", ten characters that fit the buffer
// with their terminator. The result serves error texts and is also the value of the "id" tag.
std::string HexId(uint32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(id));
  return text;
}

// Compares by text, since equal literals in different tables need not share an address.
bool Listed(const std::vector<const char*>& keys, const char* key) {
  return std::any_of(keys.begin(), keys.end(), [key](const char* k) { return std::strcmp(k, key) == 0; });
}

bool Listed(const Defaults& keys, const char* key) {
  return std::any_of(keys.begin(), keys.end(),
                     [key](const auto& k) { return std::strcmp(k.first, key) == 0; });
}

// Checks the table against the rules and returns the whole tag info: "id", the table's entries in their
// order, then the defaults of keys the table leaves out.
TagInfo BuildTags(const std::string& owner, uint32_t id, const TagEntry* table, const KeyRules& rules) {
  // The class itself is built with an empty owner, giving "class 0x31012000". Its properties and
  // relations pass the owner, giving "class X: property 0x...".
  const std::string where = (owner.empty() ? std::string() : owner + ": ") + rules.kind + " " + HexId(id);
  if (table == nullptr) throw CKelLogicError(where + " has no tag table");

  std::string name;
  std::set<std::string> seen;
  for (const TagEntry* e = table; e->key != nullptr; ++e) {
    // Must come before the copy into `name` below, because a std::string cannot be made from a
    // null pointer.
    if (e->value == nullptr) throw CKelLogicError(where + ": tag " + e->key + " has no value");
    // "id" is in none of the lists, so a table that carries its own id is refused here and cannot
    // compete with the one added below.
    if (!Listed(rules.required, e->key) && !Listed(rules.optional, e->key) && !Listed(rules.defaults, e->key))
      throw CKelLogicError(where + ": unknown tag " + e->key);
    // insert reports false in `second` when the key is already in the set.
    if (!seen.insert(e->key).second) throw CKelLogicError(where + ": tag " + e->key + " given twice");
    if (std::strcmp(e->key, "name") == 0) name = e->value;
  }
  // Runs after the whole table is read, since the order of keys is free. The first absent key in
  // rule order is the one reported.
  for (const char* key : rules.required)
    if (seen.count(key) == 0) throw CKelLogicError(where + ": missing tag " + key);

  // TagInfo reads a table, so the merged entries are laid out as one, with storage that outlives the read.
  const std::string idText = HexId(id);
  std::vector<TagEntry> merged;
  merged.push_back({"id", idText.c_str()});
  for (const TagEntry* e = table; e->key != nullptr; ++e) merged.push_back(*e);
  // For example, a class table without "profile" gains {"profile", "none"}, while one that sets it
  // keeps its own value and gets no second entry.
  for (const auto& d : rules.defaults)
    if (seen.count(d.first) == 0) merged.push_back({d.first, d.second});
  // The merged table needs the same null end marker as the source tables.
  merged.push_back({nullptr, nullptr});
  return TagInfo(id, name, merged.data());
}

// Host meta-class names carry a package ("core.ExternalDevice"); tables may name the short form.
bool NamesClass(const CMetaClass& mc, const std::string& name) {
  return mc.GetName() == name || mc.GetShortName() == name;
}

// Exact and case-sensitive: "True", "1" and a null pointer all throw.
bool ParseBool(const std::string& where, const char* text) {
  if (text != nullptr && std::strcmp(text, "true") == 0) return true;
  if (text != nullptr && std::strcmp(text, "false") == 0) return false;
  throw CKelLogicError(where + ": a bool attribute takes \"true\" or \"false\", not \"" +
                       (text ? text : "(null)") + "\"");
}

// Splits the Attr values in two: MakeProperty refuses those listed here and MakeClassAttributes
// refuses the others. A new class attribute must be added both here and to kOrder there; with only
// this entry it would pass the check and then never be attached.
bool IsClassAttribute(Attr a) {
  return a == Attr::Sequenceable || a == Attr::RequireApplyToIL || a == Attr::CommandCategory ||
         a == Attr::CommandDescription;
}

}  // namespace

// Called from the creator of an abstract class. That lambda has a return type but no return
// statement, which works because this function never returns.
void ThrowAbstractCreation(const char* className) {
  throw CKelLogicError(std::string("Trying to create an abstract class : ") + className);
}

// Because Build runs inside the constructor, an exception from it skips this class's destructor
// but still destroys the members. The catch block in Build relies on knowing that.
CStaticMetaClass::CStaticMetaClass(ClassId id, const ClassTable& table, const CMetaClass& base, bool abstract,
                                   ::kel::framework::ScriptableCreatorFunc creator,
                                   ::kel::framework::ScriptableDestroyerFunc destroyer) {
  Build(id, table, base, abstract, std::move(creator), std::move(destroyer));
}

void CStaticMetaClass::Build(ClassId id, const ClassTable& table, const CMetaClass& base, bool abstract,
                             ::kel::framework::ScriptableCreatorFunc creator,
                             ::kel::framework::ScriptableDestroyerFunc destroyer) {
  // Everything that can be checked is built before the first registration, so that a faulty table leaves
  // the host's registries untouched.

  // 1. Info from the tag table, with the class's enumerations.
  TagInfo tags = BuildTags("", id, table.tags, ClassRules());
  // Set before anything else is made, as MakeProperty, MakeClassAttributes and MakeAttribute put
  // it in their error texts.
  m_name = tags.GetName();
  MetaClassInfo info(tags);
  const std::string where = "class " + m_name;
  // Equal flags are the contradiction. EDC_DEFINE_META_CLASS passes abstract = false, so a table
  // with canCreate "false" throws, and one with "true" goes on.
  if (info.canCreate == abstract)
    throw CKelLogicError(where + ": canCreate is " + (info.canCreate ? "true" : "false") +
                         " but the class is defined as " + (abstract ? "abstract" : "creatable"));
  if (!NamesClass(base, info.baseClassName))
    throw CKelLogicError(where + ": baseClass " + info.baseClassName + " is not the base meta-class " +
                         base.GetName());
  // The enumerations enter `info` before any property is made, because MakeProperty looks there
  // for references to the class's own enumerations.
  for (const EnumDef& e : table.enumerations) {
    std::vector<MetaEnumerationInfo::Entry> entries;
    for (const MetaEnumerationEntry& entry : e.entries) {
      if (entry.name == nullptr || entry.displayText == nullptr)
        throw CKelLogicError(where + ": enumeration " + (e.name ? e.name : "(null)") + " has an empty entry");
      entries.push_back({entry.name, entry.displayText, entry.value});
    }
    info.AddEnumeration(MetaEnumerationInfo(e.name ? e.name : "", entries));
  }

  for (const PropertyDef& p : table.properties) m_properties.push_back(MakeProperty(p, info));
  std::vector<TagInfo> relations;
  for (const RelationDef& r : table.relations) {
    // The FromTagInfo result is dropped. The call stands before the first registration, so an
    // exception from it leaves nothing registered.
    relations.push_back(BuildTags(where, r.id, r.tags, RelationRules()));
    ::kel::framework::RelationInfo::FromTagInfo(relations.back());
  }
  const std::vector<const Attribute*> classAttributes = MakeClassAttributes(table);

  // 2.-3. The meta-class on its base, registered.
  m_metaClass = std::make_unique<CMetaClass>(info, &base, std::move(creator), std::move(destroyer));
  ::kel::framework::CMetaClassManager::Instance().Register(m_metaClass.get());
  // Up to here an exception may free everything through the unique_ptrs. Once Register has
  // returned, the host holds the meta-class pointer and freeing it would leave that pointer
  // dangling.
  try {
    // 4.-5. The default-value store and the properties in table order.
    m_defaults = std::make_unique<CowDataStore>(*m_metaClass);
    for (const auto& prop : m_properties) {
      m_metaClass->AddProperty(prop.get());
      m_defaults->AddDefault(*prop);
    }

    // 6. Relations after the properties.
    for (const TagInfo& r : relations) ::kel::framework::CRelationManager::Instance().AddRelation(r);

    // 7. Class attributes in their fixed order.
    for (const Attribute* a : classAttributes) m_metaClass->AddAttribute(a);

    // 8. The ancestors' defaults, then the store is the class's.
    m_defaults->MergeBaseChain(*m_metaClass);
    // Set last, so the meta-class receives a store that already holds its own and its ancestors'
    // defaults.
    m_metaClass->SetDefaultStore(m_defaults.get());
  } catch (...) {
    // The registries keep pointers to what is registered already; it must outlive them.
    m_metaClass.release();
    m_defaults.release();
    // release empties the unique_ptrs without deleting, so the member destructors that follow the
    // rethrow find nothing to free. The objects stay allocated until the process ends.
    for (auto& prop : m_properties) prop.release();
    for (auto& attr : m_attributes) attr.release();
    throw;
  }
}

// Needs m_name set and `info` already holding the class's enumerations. It registers nothing with
// the class: the finished property goes back to Build, while its attributes are stored in
// m_attributes.
std::unique_ptr<CMetaProperty> CStaticMetaClass::MakeProperty(const PropertyDef& def,
                                                              const MetaClassInfo& info) {
  const std::string where = "class " + m_name;
  auto prop = std::make_unique<CMetaProperty>(BuildTags(where, def.id, def.tags, PropertyRules()));
  const std::string propWhere = where + ", property " + prop->GetName();
  if (def.enumeration.name != nullptr) {
    bool found = false;
    ClassId owner = info.id;
    if (def.enumeration.owner != nullptr) {
      // Calling the getter builds and registers the owning class if that has not happened yet, so
      // its enumerations can be looked up.
      const CMetaClass& ownerClass = def.enumeration.owner();
      owner = ownerClass.GetClassId();
      found = ownerClass.FindEnumeration(def.enumeration.name) != nullptr;
    } else {
      // The class being registered has no CMetaClass yet, so its enumerations are searched in
      // `info`.
      found =
          std::any_of(info.enumerations.begin(), info.enumerations.end(),
                      [&def](const MetaEnumerationInfo& e) { return e.GetName() == def.enumeration.name; });
    }
    if (!found)
      throw CKelLogicError(propWhere + ": no enumeration " + def.enumeration.name + " in class " +
                           HexId(owner));
    prop->SetEnumerationRef(owner, def.enumeration.name);
  }
  for (const AttributeDef& a : def.attributes) {
    if (IsClassAttribute(a.attr)) throw CKelLogicError(propWhere + ": a class attribute on a property");
    // The property receives a raw pointer; ownership stays with m_attributes.
    prop->AddAttribute(MakeAttribute(a));
  }
  return prop;
}

// Validates the whole table first, then collects by kOrder. A table listing RequireApplyToIL
// before Sequenceable yields Sequenceable first.
std::vector<const Attribute*> CStaticMetaClass::MakeClassAttributes(const ClassTable& table) {
  static const Attr kOrder[] = {Attr::Sequenceable, Attr::CommandCategory, Attr::CommandDescription,
                                Attr::RequireApplyToIL};
  for (const AttributeDef& a : table.attributes) {
    if (!IsClassAttribute(a.attr))
      throw CKelLogicError("class " + m_name + ": a property attribute on the class");
    // The count includes `a` itself, so 1 is the normal result and 2 means a repeat.
    if (std::count_if(table.attributes.begin(), table.attributes.end(),
                      [&a](const AttributeDef& b) { return b.attr == a.attr; }) > 1)
      throw CKelLogicError("class " + m_name + ": a class attribute given twice");
  }
  std::vector<const Attribute*> out;
  for (Attr kind : kOrder)
    for (const AttributeDef& a : table.attributes)
      if (a.attr == kind) out.push_back(MakeAttribute(a));
  return out;
}

// Makes the attribute object for one table entry, keeps it in m_attributes and returns a
// non-owning pointer for the caller to attach.
const Attribute* CStaticMetaClass::MakeAttribute(const AttributeDef& def) {
  namespace fw = ::kel::framework;
  const std::string where = "class " + m_name;
  // Text attributes take a null value as empty text. The bool cases pass def.value itself, so
  // there a null reaches ParseBool and throws.
  const std::string text = def.value ? def.value : "";
  std::unique_ptr<Attribute> attr;
  switch (def.attr) {
    case Attr::Sequenceable:
      attr = std::make_unique<fw::AttributeSequenceable>(ParseBool(where, def.value));
      break;
    case Attr::RequireApplyToIL:
      attr = std::make_unique<fw::AttributeRequireApplyToIL>(ParseBool(where, def.value));
      break;
    case Attr::CommandCategory:
      attr = std::make_unique<fw::AttributeCommandCategory>(text);
      break;
    case Attr::CommandDescription:
      attr = std::make_unique<fw::AttributeCommandDescription>(text);
      break;
    case Attr::ValidHandleTypes:
      attr = std::make_unique<fw::AttributeValidHandleTypes>(text);
      break;
    case Attr::PropertyDescription:
      attr = std::make_unique<fw::AttributePropertyDescription>(text);
      break;
    case Attr::ResultPropertyMarkForEotSave:
      attr = std::make_unique<fw::AttributeResultPropertyMarkForEotSave>(ParseBool(where, def.value));
      break;
    case Attr::ResultPropertyIsDefaultForSubscription:
      attr =
          std::make_unique<fw::AttributeResultPropertyIsDefaultForSubscription>(ParseBool(where, def.value));
      break;
    case Attr::IsPropertyResettable:
      attr = std::make_unique<fw::AttributeIsPropertyResettable>(ParseBool(where, def.value));
      break;
  }
  // Reached with a null pointer when the kind matches no case, so a new Attr value needs its own
  // case above.
  if (!attr) throw CKelLogicError(where + ": unknown attribute kind");
  m_attributes.push_back(std::move(attr));
  // Points to the heap object and not to the vector's element, so it stays valid when m_attributes
  // grows.
  return m_attributes.back().get();
}

}  // namespace meta
}  // namespace configurator
}  // namespace kel
