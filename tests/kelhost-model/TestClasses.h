#pragma once
// Small classes registered the way a plug-in registers its own, with hooks that record what the host
// calls, so tests can assert order and effects.
#include <string>
#include <vector>

#include "kelhost/Command.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/PassFailCommand.h"
#include "kelhost/Project.h"
#include "kelhost/Result.h"
#include "kelhost/Scriptable.h"

namespace test_model {

using namespace kel::framework;

// Everything the hooks saw, in order, as "Class:event".
std::vector<std::string>& Events();

struct PropDef {
  const TagEntry* tags;
  std::vector<const Attribute*> attributes;
};

// The registration steps of a plug-in class: info from the tag table (+ enumerations), the static
// meta-class with the base's meta-class, register, default store, properties with attributes and
// defaults, relations, class attributes, merge of the ancestors' stores.
const CMetaClass& RegisterClass(const TagEntry* classTags, const CMetaClass& base,
                                ScriptableCreatorFunc creator, std::vector<PropDef> props,
                                std::vector<const TagEntry*> relations,
                                std::vector<MetaEnumerationInfo> enums = {},
                                std::vector<const Attribute*> classAttributes = {});

class CTestNode : public CScriptable {
 public:
  static constexpr ClassId CLASS_ID = 0x7F001000;
  static constexpr PropId COUNT = 0x7F001001;  // u32, default 7
  static constexpr PropId LABEL = 0x7F001002;  // string, default "x"
  static constexpr PropId MODE = 0x7F001003;   // u8 EnumMode, default ON
  static constexpr PropId ITEMS = 0x7F001004;  // handle collection
  static constexpr PropId RATIO = 0x7F001005;  // double, default 0.5
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override { return GetMetaClassStatic(); }

  bool OnInit() override;
  bool OnMarkDelete() override;
  void OnPropertyModified(Property& prop) override;
  void OnRelationModified(RelationType rel, CScriptable* other, bool added) override;

  static bool s_refuseInit;  // the next OnInit of a TestNode answers false
  bool m_refuseDelete = false;
  std::vector<std::string> m_names;  // names heard through OnPropertyModified

 protected:
  std::string Tag() const { return GetMetaClass().GetName(); }
};

// Derives TestNode; gets TestNode's mandatory TestLeaf and its own TestLeaf2.
class CTestChild : public CTestNode {
 public:
  static constexpr ClassId CLASS_ID = 0x7F002000;
  static constexpr PropId EXTRA = 0x7F002001;  // s64, default -3
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override { return GetMetaClassStatic(); }
};

class CTestLeaf : public CTestNode {
 public:
  static constexpr ClassId CLASS_ID = 0x7F003000;
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override { return GetMetaClassStatic(); }
  bool OnInit() override;
  static bool s_refuseLeafInit;
};

class CTestLeaf2 : public CTestLeaf {
 public:
  static constexpr ClassId CLASS_ID = 0x7F004000;
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override { return GetMetaClassStatic(); }
};

// A project class whose mandatory probe looks the active project up while it is made.
class CTestProject : public CProject {
 public:
  static constexpr ClassId CLASS_ID = 0x7F005000;
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override { return GetMetaClassStatic(); }
};

class CTestProbe : public CScriptable {
 public:
  static constexpr ClassId CLASS_ID = 0x7F006000;
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override { return GetMetaClassStatic(); }
  bool OnInit() override;
  CProject* m_activeAtInit = nullptr;
  CScriptable* m_parentAtInit = nullptr;
};

// Abstract in its tag table; the creator throws as plug-in abstract classes do.
class CTestAbstract : public CScriptable {
 public:
  static constexpr ClassId CLASS_ID = 0x7F007000;
  static const CMetaClass& GetMetaClassStatic();
};

class CTestResult : public CResult {
 public:
  static constexpr ClassId CLASS_ID = 0x7F008000;
  static constexpr PropId TOTAL = 0x7F008001;   // u64, default 0
  static constexpr PropId CPU_ID = 0x7F008002;  // u32, default 0, IsPropertyResettable = false
  static constexpr PropId STAMP = 0x7F008003;   // string, default "0"
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override { return GetMetaClassStatic(); }
};

// A pass/fail command whose run does what the test asks.
class CTestCommand : public CPassFailCommand {
 public:
  enum class Mode { Pass, CommandError, OtherError, ReturnFalse, ValidationError };
  static constexpr ClassId CLASS_ID = 0x7F009000;
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override { return GetMetaClassStatic(); }
  bool Validate(CBaseValidationContext& ctx) override;
  bool DoPassFailRun() override;
  Mode m_mode = Mode::Pass;
  std::vector<std::string> m_calls;
};

// A delegate target that counts and records calls.
struct Listener {
  void OnChange(CScriptable* obj, PropId id) { calls.emplace_back(obj, id); }
  std::vector<std::pair<CScriptable*, PropId>> calls;
};

}  // namespace test_model
