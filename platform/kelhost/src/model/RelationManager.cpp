#include "kelhost/RelationManager.h"

#include "kelhost/Exceptions.h"
#include "kelhost/MetaClassManager.h"
#include "model/TextParse.h"

namespace kel {
namespace framework {

namespace {

uint32_t ParseOccurs(const TagInfo& t, const std::string& key, uint32_t def) {
  if (!t.Has(key)) return def;
  std::string v = t.Get(key);
  // The word is accepted for maxOccurs only; as minOccurs it goes to the integer parser and is
  // rejected.
  if (key == "maxOccurs" && v == "unbounded") return kUnboundedOccurs;
  uint32_t n = 0;
  if (!text_parse::ParseInteger(v, n))
    throw CKelLogicError("Bad " + key + " \"" + v + "\" of relation " + t.GetName());
  return n;
}

bool SameType(const RelationTypeInfo& a, const RelationTypeInfo& b) {
  return a.id == b.id && a.name == b.name && a.srcName == b.srcName && a.dstName == b.dstName;
}

// Only identity, type, end classes and occurs limits count. A repeat that differs just in the
// save, duplicate or embed flags or in the end names is taken as the same relation, and the first
// one registered stays.
bool SameRelation(const RelationInfo& a, const RelationInfo& b) {
  return a.name == b.name && a.id == b.id && a.typeName == b.typeName && a.srcClassRef == b.srcClassRef &&
         a.dstClassRef == b.dstClassRef && a.minOccurs == b.minOccurs && a.maxOccurs == b.maxOccurs;
}

}  // namespace

RelationInfo RelationInfo::FromTagInfo(const TagInfo& t) {
  RelationInfo r;
  r.name = t.GetName();
  if (r.name.empty()) throw CKelLogicError("Tag table of a relation has no name");
  if (!t.Has("id") && t.GetId() == 0) throw CKelLogicError("Relation " + r.name + " has no id");
  r.id = t.GetId();
  r.typeName = t.Get("type");
  r.srcClassRef = t.Get("srcClassRef");
  r.dstClassRef = t.Get("dstClassRef");
  if (r.typeName.empty()) throw CKelLogicError("Relation " + r.name + " has no type");
  if (r.srcClassRef.empty() || r.dstClassRef.empty())
    throw CKelLogicError("Relation " + r.name + " lacks srcClassRef or dstClassRef");
  r.minOccurs = ParseOccurs(t, "minOccurs", 0);
  r.maxOccurs = ParseOccurs(t, "maxOccurs", 1);
  // Without tags the range is 0 to 1. A table with minOccurs 2 and no maxOccurs therefore fails
  // here, because 2 exceeds the default maximum of 1.
  if (r.maxOccurs == 0 || r.minOccurs > r.maxOccurs) throw CKelLogicError("Bad occurs of relation " + r.name);
  r.saveAtSource = t.GetBool("saveAtSource", true);
  r.allowDuplicate = t.GetBool("allowDuplicate", false);
  r.embedSrcInIlClass = t.GetBool("embedSrcInIlClass", false);
  r.embedDstInIlClass = t.GetBool("embedDstInIlClass", false);
  r.srcName = t.Get("srcName", "none");
  r.dstName = t.Get("dstName", "none");
  return r;
}

CRelationManager& CRelationManager::Instance() {
  static CRelationManager instance;
  return instance;
}

// The two built-in types go in first, so a later registration that reuses one of their ids or
// names must match them exactly or it throws.
CRelationManager::CRelationManager() {
  m_types.push_back({PARENT_CHILD_RELATION_ID, "ParentChild", "none", "none"});
  m_types.push_back({RESULT_CHILD_RELATION_ID, "ResultChild", "none", "none"});
}

void CRelationManager::RegisterRelationType(const TagInfo& tags) {
  RelationTypeInfo info;
  info.id = tags.GetId();
  info.name = tags.GetName().empty() ? tags.Get("name") : tags.GetName();
  info.srcName = tags.Get("srcName", "none");
  info.dstName = tags.Get("dstName", "none");
  if (info.id == 0 || info.name.empty()) throw CKelLogicError("A relation type needs an id and a name");
  for (const auto& t : m_types) {
    // An entry is passed over only if both id and name differ. Sharing just one of them, for
    // example the id of ParentChild under a new name, is a clash.
    if (t.id != info.id && t.name != info.name) continue;
    if (SameType(t, info)) return;
    throw CKelLogicError("Relation type " + info.name + " clashes with the registered type " + t.name);
  }
  m_types.push_back(info);
}

// Returns a pointer to the stored entry, not a copy, and null for an unknown id.
const RelationTypeInfo* CRelationManager::FindRelationType(uint32_t id) const {
  for (const auto& t : m_types)
    if (t.id == id) return &t;
  return nullptr;
}

const RelationTypeInfo* CRelationManager::FindRelationType(const std::string& name) const {
  for (const auto& t : m_types)
    if (t.name == name) return &t;
  return nullptr;
}

void CRelationManager::AddRelation(const RelationInfo& rel) {
  for (const auto& r : m_relations) {
    // Only the id decides: two relations with the same name and different ids are both kept.
    if (r.id != rel.id) continue;
    if (SameRelation(r, rel)) return;
    throw CKelLogicError("Relation id of " + rel.name + " is already taken by relation " + r.name);
  }
  m_relations.push_back(rel);
}

const RelationInfo* CRelationManager::FindRelation(PropId id) const {
  for (const auto& r : m_relations)
    if (r.id == id) return &r;
  return nullptr;
}

RelationType CRelationManager::GetRelationType(const RelationInfo& rel) const {
  const RelationTypeInfo* t = FindRelationType(rel.typeName);
  if (!t)
    throw CKelLogicError("Relation type " + rel.typeName + " of relation " + rel.name + " is not registered");
  // The result is the view from the source; a caller at the destination end needs its Reverse().
  return RelationType(t->id, RelationType::DIR_FORWARD);
}

std::vector<const CMetaClass*> CRelationManager::GetMandatoryChildren(const CMetaClass& mc) const {
  // Resolving the class names of every definition costs far more than making an object, and the answer
  // changes only when a definition or a class is added: kept per class until then.
  const auto& classes = CMetaClassManager::Instance();
  if (m_mandatoryClasses != classes.GetClasses().size() || m_mandatoryRelations != m_relations.size()) {
    m_mandatory.clear();
    m_mandatoryClasses = classes.GetClasses().size();
    m_mandatoryRelations = m_relations.size();
  }
  const auto known = m_mandatory.find(&mc);
  if (known != m_mandatory.end()) return known->second;
  std::vector<const CMetaClass*> chain;
  for (const CMetaClass* c = &mc; c; c = c->GetBase()) chain.insert(chain.begin(), c);
  std::vector<const CMetaClass*> out;
  for (const CMetaClass* c : chain) {
    for (const auto& r : m_relations) {
      if (!r.IsMandatory() || r.typeName != "ParentChild") continue;
      if (classes.GetClass(r.srcClassRef) != c) continue;
      const CMetaClass* dst = classes.GetClass(r.dstClassRef);
      // Not kept: the class may still register.
      if (!dst)
        throw CKelLogicError("Class " + r.dstClassRef + " of relation " + r.name + " is not registered");
      out.push_back(dst);
    }
  }
  m_mandatory.emplace(&mc, out);
  return out;
}

}  // namespace framework
}  // namespace kel
