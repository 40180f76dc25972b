#pragma once
// Relation types and relation definitions. Process-wide, filled at load time (definitions) and by plug-in
// registration (types), read under the task hold. Class and type names in definitions are resolved when
// asked, since classes register in any order.
//
// Relation-type ids: ParentChild 1, ResultChild 2 (registered by the host); plug-ins add theirs.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "kelhost/ModelTypes.h"
#include "kelhost/RelationType.h"
#include "kelhost/TagInfo.h"

namespace kel {
namespace framework {

class CMetaClass;

struct RelationTypeInfo {
  uint32_t id = 0;
  std::string name;
  std::string srcName = "none";  // role names
  std::string dstName = "none";
};

// One relation definition. Tag keys: name, id, type (a relation-type name: ParentChild, ResultChild,
// CommandConfigMap, ...), srcClassRef, dstClassRef, minOccurs, maxOccurs ("unbounded" or a number),
// saveAtSource, allowDuplicate, embedSrcInIlClass, embedDstInIlClass, srcName, dstName.
struct RelationInfo {
  std::string name;
  PropId id = 0;
  std::string typeName;
  std::string srcClassRef;
  std::string dstClassRef;
  uint32_t minOccurs = 0;
  uint32_t maxOccurs = 1;
  bool saveAtSource = true;
  bool allowDuplicate = false;
  bool embedSrcInIlClass = false;
  bool embedDstInIlClass = false;
  std::string srcName = "none";
  std::string dstName = "none";

  // Throws CKelLogicError on a missing name, id, type or class reference, or a bad number or flag.
  static RelationInfo FromTagInfo(const TagInfo& tags);
  bool IsMandatory() const { return minOccurs == 1 && maxOccurs == 1; }
};

class CRelationManager {
 public:
  static CRelationManager& Instance();

  // From a TagInfo: id (TagInfo id), name (TagInfo name or the "name" key), "srcName", "dstName".
  // Registering the same type again is a no-op; a different type under a taken id or name throws
  // CKelLogicError.
  void RegisterRelationType(const TagInfo& tags);
  const RelationTypeInfo* FindRelationType(uint32_t id) const;
  const RelationTypeInfo* FindRelationType(const std::string& name) const;
  const std::vector<RelationTypeInfo>& GetRelationTypes() const { return m_types; }

  // The same definition again is a no-op; another one with a taken id throws CKelLogicError.
  void AddRelation(const RelationInfo& rel);
  void AddRelation(const TagInfo& tags) { AddRelation(RelationInfo::FromTagInfo(tags)); }
  const std::vector<RelationInfo>& GetRelations() const { return m_relations; }
  const RelationInfo* FindRelation(PropId id) const;
  // The forward relation type of a definition; throws CKelLogicError when its type is not registered.
  RelationType GetRelationType(const RelationInfo& rel) const;

  // Classes of the mandatory children of `mc`: ParentChild definitions with minOccurs 1 and maxOccurs 1
  // whose source is `mc` or one of its ancestors, the root class's first, in definition order.
  std::vector<const CMetaClass*> GetMandatoryChildren(const CMetaClass& mc) const;

 private:
  CRelationManager();
  std::vector<RelationTypeInfo> m_types;
  std::vector<RelationInfo> m_relations;
  // GetMandatoryChildren's answers, valid for the counts of classes and definitions they were made with
  // (neither is ever removed).
  mutable std::unordered_map<const CMetaClass*, std::vector<const CMetaClass*>> m_mandatory;
  mutable std::size_t m_mandatoryClasses = 0;
  mutable std::size_t m_mandatoryRelations = 0;
};

}  // namespace framework
}  // namespace kel
