/*
 * Checks the descriptive side of the model: class and property metadata, the tag tables it is read
 * from, relations, delegates and number parsing. CMetaClassManager and CRelationManager are single
 * instances shared by the process, so the tests compare pointers to show that different lookups
 * reach one object. A tag table is an array of key and value strings ended by a null pair;
 * InitializeTagInfo reads it, CMetaProperty is built from the result, and CreateDefaultProperty
 * then converts the default text. Errors can surface at any of these steps, and the tests pin down
 * where.
 */
#include <gtest/gtest.h>

#include "TestClasses.h"
#include "kelhost/ApplyToILCommand.h"
#include "kelhost/ConvertToType.h"
#include "kelhost/CowDataStore.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/RelationManager.h"

namespace test_model {
namespace {

TEST(MetaDataTest, HostClassesAreRegisteredByIdAndName) {
  struct Row {
    const char* name;
    ClassId id;
    const char* base;
    bool abstract;
  };
  const Row rows[] = {
      {"framework.Scriptable", 0x1000, "", false},
      {"framework.Project", 0x3000, "framework.Scriptable", false},
      {"framework.Command", 0x5000, "framework.Scriptable", true},
      {"framework.PassFailCommand", 0x6000, "framework.Command", true},
      {"framework.Result", 0x7000, "framework.Scriptable", true},
      {"framework.ApplyToILCommand", 0x8000, "framework.Command", false},
      {"core.ExternalDevice", 0x1004000, "framework.Scriptable", false},
      {"core.ExternalDevicePort", 0x1005000, "framework.Scriptable", false},
  };
  auto& mgr = CMetaClassManager::Instance();
  for (const auto& r : rows) {
    const CMetaClass* mc = mgr.GetClass(r.id);
    ASSERT_NE(mc, nullptr) << r.name;
    EXPECT_EQ(mc->GetName(), r.name);
    EXPECT_EQ(mgr.GetClass(r.name), mc);
    // The short name drops the prefix, as in "Project" for "framework.Project", and must lead to
    // the same class object as the id and the full name.
    EXPECT_EQ(mgr.GetClass(mc->GetShortName()), mc) << "short name of " << r.name;
    // The root class has no base, so a null base is turned into an empty string to match the "" in
    // the first row.
    EXPECT_EQ(mc->GetBase() ? mc->GetBase()->GetName() : std::string(), r.base);
    EXPECT_EQ(mc->IsAbstract(), r.abstract) << r.name;
  }
  EXPECT_EQ(mgr.GetClass(0x1000)->FindProperty(CScriptable::PROP_NAME)->GetName(), "Name");
  const CMetaClass* dev = mgr.GetClass("core.ExternalDevice");
  // These ids are the class id plus a small number, for example 0x01004000 + 1 = 0x01004001.
  for (PropId id : {0x01004001u, 0x01004002u, 0x01004004u, 0x01004005u, 0x01004006u})
    EXPECT_NE(dev->FindProperty(id), nullptr) << std::hex << id;
  EXPECT_TRUE(dev->FindProperty(0x01004006)->IsCollection());
}

TEST(MetaDataTest, RegistrationStepsBuildAPluginClass) {
  const CMetaClass& node = CTestNode::GetMetaClassStatic();
  EXPECT_EQ(&node, &CTestNode::GetMetaClassStatic());  // built once
  EXPECT_EQ(CMetaClassManager::Instance().GetClass(CTestNode::CLASS_ID), &node);
  // The trailing blank is kept in the metadata; it is dropped when an object gets its first name.
  EXPECT_EQ(node.GetDisplayName(), "Test Node ");

  std::vector<std::string> names;
  // GetProperties gives the class's own properties in a fixed order. Inherited ones such as Name
  // are not in the list, though the default store below does include them.
  for (const CMetaProperty* p : node.GetProperties()) names.push_back(p->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"Count", "Label", "Mode", "Items", "Ratio"}));

  const CMetaProperty* count = node.FindProperty(CTestNode::COUNT);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->GetType(), PropertyType::U32);
  EXPECT_EQ(count->GetOwner(), &node);
  ASSERT_NE(count->FindAttribute(AttributeTypes::PropertyDescription), nullptr);
  EXPECT_EQ(count->FindAttribute(AttributeTypes::PropertyDescription)->GetStringValue(), "How many");
  const CMetaProperty* items = node.FindProperty("Items");
  EXPECT_TRUE(items->IsCollection());
  EXPECT_EQ(items->GetMaxOccurs(), kUnboundedOccurs);

  const MetaEnumerationInfo* e = node.FindEnumeration("EnumMode");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetValueToTextMap(), (std::map<int64_t, std::string>{{0, "Off"}, {1, "On"}}));
  // The property points to the class's enumeration itself, not to an equal copy.
  EXPECT_EQ(node.FindProperty(CTestNode::MODE)->GetEnumeration(), e);

  const CMetaClass& cmd = CTestCommand::GetMetaClassStatic();
  ASSERT_EQ(cmd.GetAttributes().size(), 2u);
  EXPECT_EQ(cmd.GetAttributes()[0]->GetName(), "Sequenceable");
  EXPECT_EQ(cmd.GetAttributes()[0]->GetType(), 0x1000023u);
  EXPECT_EQ(cmd.GetAttributes()[1]->ToString(), "Tests");
}

TEST(MetaDataTest, DefaultStoresMergeAlongTheBaseChain) {
  const CowDataStore* store = CTestChild::GetMetaClassStatic().GetDefaultStore();
  ASSERT_NE(store, nullptr);
  // Own property first, then TestNode's, then framework.Scriptable's.
  EXPECT_EQ(store->GetIds(), (std::vector<PropId>{CTestChild::EXTRA, CTestNode::COUNT, CTestNode::LABEL,
                                                  CTestNode::MODE, CTestNode::ITEMS, CTestNode::RATIO,
                                                  CScriptable::PROP_ACTIVE, CScriptable::PROP_NAME}));
  EXPECT_EQ(store->Find(CTestNode::COUNT)->ToString(), "7");
  EXPECT_EQ(store->Find(CTestChild::EXTRA)->ToString(), "-3");
  // The enumeration lists this value as "On", but the text form of a stored value is upper case.
  EXPECT_EQ(store->Find(CTestNode::MODE)->ToString(), "ON");
  EXPECT_EQ(store->Find(CScriptable::PROP_ACTIVE)->ToString(), "true");
  // The command's store holds its bases' defaults.
  const CowDataStore* cmd = CTestCommand::GetMetaClassStatic().GetDefaultStore();
  // One value comes from framework.PassFailCommand and the other from its base framework.Command,
  // so the merge reaches more than one level up.
  EXPECT_EQ(cmd->Find(CPassFailCommand::PROP_PASS_FAIL_STATE)->ToString(), "NONE");
  EXPECT_EQ(cmd->Find(CCommand::PROP_STATE)->ToString(), "INIT");
}

TEST(MetaDataTest, BadTagTablesGiveClearErrors) {
  struct Case {
    const char* what;
    std::vector<TagEntry> table;
    const char* error;
  };
  // A null value beside a real key is an error, while a null key ends the table. The second case
  // needs both forms to show the difference.
  const Case cases[] = {
      {"repeated key",
       {{"name", "A"}, {"name", "B"}, {nullptr, nullptr}},
       "Tag table repeats the key \"name\""},
      {"key without value",
       {{"name", nullptr}, {nullptr, nullptr}},
       "Tag table entry without value for key name"},
      {"bad id", {{"name", "A"}, {"id", "0xZZ"}, {nullptr, nullptr}}, "Bad id in tag table: \"0xZZ\""},
  };
  for (const auto& c : cases) {
    // The exception is caught by hand because its text is compared too. If nothing is thrown, the
    // failure is recorded and the remaining cases still run.
    try {
      InitializeTagInfo(c.table.data());
      ADD_FAILURE() << c.what;
    } catch (const CKelLogicError& e) {
      EXPECT_STREQ(e.what(), c.error) << c.what;
    }
  }
  // A null table is an error and is not taken as an empty one.
  EXPECT_THROW(InitializeTagInfo(static_cast<const TagEntry*>(nullptr)), CKelLogicError);

  const TagEntry badType[] = {{"name", "P"}, {"id", "0x10"}, {"type", "u7"}, {nullptr, nullptr}};
  const TagEntry badDefault[] = {
      {"name", "P"}, {"id", "0x10"}, {"type", "u16"}, {"default", "70000"}, {nullptr, nullptr}};
  const TagEntry badFlag[] = {
      {"name", "P"}, {"id", "0x10"}, {"type", "bool"}, {"noSave", "yes"}, {nullptr, nullptr}};
  EXPECT_THROW(CMetaProperty p(InitializeTagInfo(badType)), CKelLogicError);
  EXPECT_THROW(CMetaProperty p(InitializeTagInfo(badFlag)), CKelLogicError);
  // This must succeed: 70000 is above the u16 limit of 65535, but the default is still plain text
  // here and is rejected when CreateDefaultProperty converts it.
  CMetaProperty p(InitializeTagInfo(badDefault));
  EXPECT_THROW(CreateDefaultProperty(p), CKelLogicError);
}

TEST(MetaDataTest, RelationTypesAndDefinitions) {
  auto& rm = CRelationManager::Instance();
  // These ids are the first number in a RelationType, so ParentChild appears as (1, 0) in the
  // event texts and ResultChild as (2, 0).
  EXPECT_EQ(rm.FindRelationType("ParentChild")->id, 1u);
  EXPECT_EQ(rm.FindRelationType("ResultChild")->id, 2u);

  const TagEntry table[] = {{"name", "CommandConfigMap"},
                            {"srcName", "CommandHandle"},
                            {"dstName", "ConfigHandle"},
                            {nullptr, nullptr}};
  TagInfo info(0x31000001, "CommandConfigMap", table);
  rm.RegisterRelationType(info);
  rm.RegisterRelationType(info);  // the same again is no-op
  const RelationTypeInfo* t = rm.FindRelationType(0x31000001);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name, "CommandConfigMap");
  EXPECT_EQ(t->srcName, "CommandHandle");
  EXPECT_EQ(t->dstName, "ConfigHandle");
  const TagEntry other[] = {{"srcName", "X"}, {nullptr, nullptr}};
  // An id that is already taken by a different definition throws and does not replace the first
  // one.
  EXPECT_THROW(rm.RegisterRelationType(TagInfo(0x31000001, "Other", other)), CKelLogicError);

  // A relation type names a kind of link, while a relation ties classes together with flags of its
  // own and refers to a type. This one is mandatory, so creating the source object also creates
  // the child.
  const RelationInfo* leaf = rm.FindRelation(0x7F001006);
  ASSERT_NE(leaf, nullptr);
  EXPECT_TRUE(leaf->IsMandatory());
  EXPECT_EQ(leaf->srcName, "none");
  EXPECT_TRUE(leaf->saveAtSource);
  EXPECT_EQ(rm.GetRelationType(*leaf), ParentChild);

  // The base class's mandatory child comes before the class's own: TestLeaf is inherited from
  // TestNode, TestLeaf2 is added by TestChild. Object creation follows this order.
  auto kids = rm.GetMandatoryChildren(CTestChild::GetMetaClassStatic());
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]->GetName(), "TestLeaf");
  EXPECT_EQ(kids[1]->GetName(), "TestLeaf2");
  EXPECT_TRUE(rm.GetMandatoryChildren(CTestLeaf::GetMetaClassStatic()).empty());

  // Reversing keeps the type id and flips the direction, so (1, 0) becomes (1, 1), the view from
  // the child.
  EXPECT_EQ(ParentChild.Reverse(), RelationType(1, 1));
}

TEST(MetaDataTest, DelegatesCompareAndOrder) {
  Listener a, b;
  auto da = MakeDelegate(&a, &Listener::OnChange);
  auto da2 = MakeDelegate(&a, &Listener::OnChange);
  auto db = MakeDelegate(&b, &Listener::OnChange);
  EXPECT_EQ(da, da2);
  EXPECT_NE(da, db);
  // Exactly one of the two orders must hold for unequal delegates. Which one is left open, since
  // the test has no reason to depend on it.
  EXPECT_TRUE((da < db) != (db < da));
  // da and da2 bind the same object and method, so the set keeps one of them beside db.
  std::set<Delegate<void(CScriptable*, PropId)>> set{da, da2, db};
  EXPECT_EQ(set.size(), 2u);
  da(nullptr, 3);
  EXPECT_EQ(a.calls.size(), 1u);
  // Calling an empty delegate throws instead of jumping through a null pointer.
  EXPECT_THROW((Delegate<void(CScriptable*, PropId)>()(nullptr, 1)), CKelLogicError);
  // Static because a member function of a local class cannot use the automatic variables of the
  // function around it.
  static int hits = 0;
  struct Free {
    static void Hit(unsigned n) { hits += static_cast<int>(n); }
  };
  auto df = MakeDelegate(&Free::Hit);
  df(4);
  EXPECT_EQ(hits, 4);
}

TEST(MetaDataTest, ConvertToTypeParsesNumbersStrictly) {
  EXPECT_EQ(ConvertToType<uint32_t>("25"), 25u);
  EXPECT_EQ(ConvertToType<uint16_t>(" 0x10 "), 16u);
  EXPECT_EQ(ConvertToType<int32_t>("-7"), -7);
  EXPECT_TRUE(ConvertToType<bool>("true"));
  // The form with an output argument reports failure by its result and leaves the target alone:
  // 256 is one above the uint8_t limit, so the 9 stays. The form that returns the value throws.
  uint8_t small = 9;
  EXPECT_FALSE(ConvertToType(small, std::string("256")));
  EXPECT_EQ(small, 9u);
  // No number is taken from part of a text: empty input, trailing letters, a fraction and a hex
  // prefix without digits fail. "-1" also fails and does not wrap to a large unsigned value.
  const char* bad[] = {"", "12x", "-1", "1.5", "0x"};
  for (const char* t : bad) EXPECT_THROW(ConvertToType<uint32_t>(t), CKelRunTimeError) << t;
  try {
    ConvertToType<uint32_t>("abc");
  } catch (const CKelRunTimeError& e) {
    EXPECT_STREQ(e.what(), "Cannot convert \"abc\" to uint32_t");
  }
}

}  // namespace
}  // namespace test_model
