/*
 * Exercises the object model of the host through small registered test classes: creation, naming,
 * properties, collections, relations, lookup and deletion. The hooks of those classes write into
 * one shared list, Events(), and many tests compare that list, or the entries with a given prefix,
 * with the order they expect. The fixture empties the list before each test, and a test empties it
 * again after its setup so that only the step under test is recorded. Objects come from Make,
 * which notes the parentless ones by handle, and TearDown deletes those that still exist. The
 * handle registry and the notification service are process-wide, so tests compare with values read
 * beforehand or clear them first.
 */
#include <gtest/gtest.h>

#include <functional>

#include "TestClasses.h"
#include "kelhost/CowDataStore.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/LogRecorder.h"
#include "kelhost/NotificationService.h"
#include "kelhost/RelationManager.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/ScriptableLocator.h"

namespace test_model {
namespace {

// Deletes what a test made, if it still exists, so the process ends without leaks.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override { Events().clear(); }
  void TearDown() override {
    // The refusal switches are static and outlive the test that set them; left on, they would make
    // creation fail in the tests that follow.
    CTestNode::s_refuseInit = false;
    CTestLeaf::s_refuseLeafInit = false;
    // Goes by handle and not by pointer because a test may already have deleted the object; Find
    // then gives null and the entry is passed over. The newest objects go first.
    for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
      if (CScriptable* o = CHandleRegistry::Instance().Find(*it)) o->MarkDelete();
  }
  // Creates through the real creator, so mandatory children, OnInit and the first name all happen
  // as in the host. The result is null when creation is refused or when the object is not a T.
  template <class T = CScriptable>
  T* Make(ClassId id, CScriptable* parent = nullptr) {
    CScriptable* o = CScriptableCreator::Create(id, parent);
    // Only parentless objects are noted, since a child is deleted along with its parent. The
    // handle is noted before the cast, so an object of an unexpected type is still cleaned up.
    if (o && !parent) m_made.push_back(o->GetObjectHandle());
    return dynamic_cast<T*>(o);
  }
  // Picks entries by their beginning and keeps their order: "TestNode:relation" gives what
  // TestNode objects heard about relations, while "Test" gives the entries of all the test
  // classes.
  static std::vector<std::string> EventsOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : Events())
      if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
  }
  std::vector<StcHandle> m_made;
};

// The log lines are read by users: objects by name and handle, never by address.
TEST_F(ModelTest, NotificationEventsAreKeptInOrderAndLoggedByNameAndHandle) {
  CNotificationService& ns = CNotificationService::Instance();
  // The service is a single instance, so events kept from earlier would spoil the count of three
  // below.
  ns.ClearEvents();
  auto* a = Make<CTestNode>(CTestNode::CLASS_ID);
  auto* b = Make<CTestNode>(CTestNode::CLASS_ID);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  a->SetName("edge1");
  // Made after the nodes exist and are named, right before the writes, because exactly three
  // records are expected.
  CLogRecorder recorder;
  ns.WriteEvent(2, a, 0x1005);
  ns.WriteEvent(5, b, 0x31012009);
  ns.WriteEvent(7, nullptr, 0);

  const std::vector<NotificationEvent> events = ns.GetEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].eventType, 2);
  EXPECT_EQ(events[0].object, a);
  EXPECT_EQ(events[0].propertyId, 0x1005u);
  EXPECT_EQ(events[1].object, b);
  // Only the step between two numbers is checked; the counter belongs to the service, so its
  // starting value is not assumed.
  EXPECT_EQ(events[1].sequence, events[0].sequence + 1);

  const std::vector<LogRecord> lines = recorder.Records();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, LogLevel::Info);
  const std::string seq = std::to_string(events[0].sequence);
  // The property id is written in hex without padding, and the sequence number comes from the kept
  // event, which ties the log line to that event.
  EXPECT_EQ(lines[0].text, "Event 2 #" + seq + " on object \"edge1\" (handle " +
                               std::to_string(a->GetObjectHandle()) + ") property 0x1005");
  EXPECT_EQ(lines[1].text, "Event 5 #" + std::to_string(events[1].sequence) + " on object \"" + b->GetName() +
                               "\" (handle " + std::to_string(b->GetObjectHandle()) +
                               ") property 0x31012009");
  // An event without an object has neither name nor handle in its line, and property 0 still
  // appears as 0x0.
  EXPECT_EQ(lines[2].text, "Event 7 #" + std::to_string(events[2].sequence) + " on no object property 0x0");
  // The kept events point at the nodes, so they are dropped before TearDown deletes those nodes.
  ns.ClearEvents();
}

TEST_F(ModelTest, CreationRunsInOrderWithMandatoryChildrenAlongTheBaseChain) {
  auto* parent = Make<CTestNode>(CTestNode::CLASS_ID);
  // Drops the entries from making the parent and its own leaf, which leaves just the child's
  // creation.
  Events().clear();
  auto* child = Make<CTestChild>(CTestChild::CLASS_ID, parent);
  ASSERT_NE(child, nullptr);

  // Attach (parent first, the child hears (1, 1)), TestNode's leaf, TestChild's own leaf, OnInit, first name.
  // First names end in a per-class number; drop it for the comparison.
  std::vector<std::string> seen;
  for (std::string e : Events()) {
    // "TestLeaf:name TestLeaf 3" becomes "TestLeaf:name TestLeaf". Relation entries contain blanks
    // too, so the cut is limited to name entries.
    if (e.find(":name ") != std::string::npos) e = e.substr(0, e.find_last_of(' '));
    seen.push_back(e);
  }
  // In (1,0) and (1,1) the first number is the parent-child relation and the second is the end
  // that hears: 0 for the parent, 1 for the child. The leaf from the base class is complete, name
  // included, before the child's own leaf is begun. The leaves bring no leaves of their own,
  // although their C++ type derives from CTestNode.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "TestNode:relation (1,0) TestChild added",
                      "TestChild:relation (1,1) TestNode added",
                      "TestChild:relation (1,0) TestLeaf added",
                      "TestLeaf:relation (1,1) TestChild added",
                      "TestLeaf:OnInit",
                      "TestLeaf:name TestLeaf",
                      "TestChild:relation (1,0) TestLeaf2 added",
                      "TestLeaf2:relation (1,1) TestChild added",
                      "TestLeaf2:OnInit",
                      "TestLeaf2:name TestLeaf2",
                      "TestChild:OnInit",
                      "TestChild:name TestChild",
                  }));
  EXPECT_EQ(child->GetParent(), parent);
  ScriptableVec kids = child->GetObjects();
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]->GetMetaClass().GetName(), "TestLeaf");
  EXPECT_EQ(kids[1]->GetMetaClass().GetName(), "TestLeaf2");
  // Subclasses count: both leaves are TestLeafs.
  EXPECT_EQ(child->GetObjects(CTestLeaf::CLASS_ID).size(), 2u);
  EXPECT_EQ(child->GetObject(CTestLeaf2::CLASS_ID), kids[1]);
  // Being attached, getting leaves and being named are all changes, yet a new object stays in the
  // created state.
  EXPECT_EQ(child->GetObjectState(), STATE_CREATED);
}

TEST_F(ModelTest, FirstNameComesAfterOnInitFromDisplayNameOrClassName) {
  auto* a = Make<CTestNode>(CTestNode::CLASS_ID);
  auto* b = Make<CTestNode>(CTestNode::CLASS_ID);
  // The display name "Test Node " loses its trailing blank; the number counts per class.
  std::string na = a->GetName(), nb = b->GetName();
  EXPECT_EQ(na.substr(0, 10), "Test Node ");
  EXPECT_NE(na, nb);
  ASSERT_EQ(a->m_names.size(), 1u);  // heard once, through OnPropertyModified
  EXPECT_EQ(a->m_names[0], na);
  // The first "TestNode:OnInit" in the list belongs to the first node, because its leaf logs under
  // its own class name.
  auto onInit = std::find(Events().begin(), Events().end(), "TestNode:OnInit");
  auto named = std::find(Events().begin(), Events().end(), "TestNode:name " + na);
  EXPECT_LT(onInit - Events().begin(), named - Events().begin());
  // Without a display name the short class name is used.
  auto* p = Make<CProject>(CProject::CLASS_ID);
  EXPECT_EQ(p->GetName().substr(0, 8), "Project ");
}

TEST_F(ModelTest, RefusedOnInitDestroysObjectAndChildrenWithoutOnMarkDelete) {
  auto* parent = Make<CTestNode>(CTestNode::CLASS_ID);
  // Counted after the parent and its leaf were made, so an equal count later means that nothing of
  // the refused child remains.
  const std::size_t live = CHandleRegistry::Instance().Count();
  Events().clear();
  CTestNode::s_refuseInit = true;
  // Calls the creator directly because null is the expected answer. Mandatory children are made
  // before OnInit of their owner, so the refusal comes when the two leaves already exist and they
  // have to be undone as well.
  EXPECT_EQ(CScriptableCreator::Create(CTestChild::CLASS_ID, parent), nullptr);
  EXPECT_EQ(CHandleRegistry::Instance().Count(), live);  // the child and its two leaves are gone
  EXPECT_TRUE(parent->GetObjects().size() == 1u);        // only the parent's own leaf
  EXPECT_TRUE(EventsOf("TestChild:name").empty());
  // Undoing a creation does not ask the objects for permission, which a normal MarkDelete does.
  for (const auto& e : Events()) EXPECT_EQ(e.find("OnMarkDelete"), std::string::npos) << e;
  // The parent heard the child come and go.
  EXPECT_EQ(EventsOf("TestNode:relation"),
            (std::vector<std::string>{"TestNode:relation (1,0) TestChild added",
                                      "TestNode:relation (1,0) TestChild removed"}));
}

TEST_F(ModelTest, RefusedMandatoryChildUndoesTheParent) {
  const std::size_t live = CHandleRegistry::Instance().Count();
  CTestLeaf::s_refuseLeafInit = true;
  EXPECT_EQ(CScriptableCreator::Create(CTestNode::CLASS_ID), nullptr);
  EXPECT_EQ(CHandleRegistry::Instance().Count(), live);
  // The leaf is made before the node's own OnInit, so a refusing leaf means the node never gets
  // that far.
  EXPECT_TRUE(EventsOf("TestNode:OnInit").empty());
}

TEST_F(ModelTest, AbstractAndUnknownClassesThrow) {
  // Written out instead of EXPECT_THROW because the message is compared too; FAIL ends the test if
  // nothing is thrown.
  try {
    CScriptableCreator::Create(CTestAbstract::CLASS_ID);
    FAIL() << "no exception";
  } catch (const CKelLogicError& e) {
    EXPECT_STREQ(e.what(), "Trying to create an abstract class : CTestAbstract");
  }
  EXPECT_THROW(CScriptableCreator::Create(0x7FFFF000), CKelLogicError);
  EXPECT_THROW(CScriptableCreator::Create(CCommand::CLASS_ID), CKelLogicError);
}

TEST_F(ModelTest, NewProjectIsActiveBeforeItsMandatoryChildren) {
  auto* project = Make<CTestProject>(CTestProject::CLASS_ID);
  // The probe is a mandatory child, so it was made inside Make; it noted the active project and
  // its own parent during its OnInit.
  auto* probe = dynamic_cast<CTestProbe*>(project->GetObject(CTestProbe::CLASS_ID));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->m_activeAtInit, project);
  EXPECT_EQ(probe->m_parentAtInit, project);
  EXPECT_EQ(CProject::GetCurrentActiveInstance(), project);
  project->MarkDelete();
  // Deleting the active project leaves no active one, rather than a pointer to the deleted object.
  EXPECT_EQ(CProject::GetCurrentActiveInstance(), nullptr);
}

TEST_F(ModelTest, DelegatesHearOnceAtRegistrationAndOncePerChange) {
  auto* node = Make<CTestNode>(CTestNode::CLASS_ID);
  Listener l;
  auto d = MakeDelegate(&l, &Listener::OnChange);
  node->RegisterPropertyChangeDelegate(CTestNode::COUNT, d);
  // Registering calls the delegate once at once. The second registration of the same delegate adds
  // neither an entry nor a call, so the count stays at 1.
  node->RegisterPropertyChangeDelegate(CTestNode::COUNT, d);  // already there: nothing more
  ASSERT_EQ(l.calls.size(), 1u);
  EXPECT_EQ(l.calls[0], std::make_pair(static_cast<CScriptable*>(node), CTestNode::COUNT));

  node->Set(CTestNode::COUNT, 8u);
  node->Set(CTestNode::COUNT, 8u);                // same value: no notification
  node->Set(CTestNode::LABEL, std::string("y"));  // another property
  // One call from registration and one from 7 to 8 make 2; the repeated 8 and the change of Label
  // add none.
  EXPECT_EQ(l.calls.size(), 2u);

  node->UnregisterPropertyChangeDelegate(CTestNode::COUNT, d);
  node->Set(CTestNode::COUNT, 9u);
  EXPECT_EQ(l.calls.size(), 2u);
}

TEST_F(ModelTest, NestedChangesAreSynchronousAndOrdered) {
  auto* node = Make<CTestNode>(CTestNode::CLASS_ID);
  Listener count, label;
  node->RegisterPropertyChangeDelegate(CTestNode::COUNT, MakeDelegate(&count, &Listener::OnChange));
  node->RegisterPropertyChangeDelegate(CTestNode::LABEL, MakeDelegate(&label, &Listener::OnChange));
  // Registration has already called each delegate once; clearing here leaves only what the hooks
  // hear from the change below.
  Events().clear();
  node->Set(CTestNode::COUNT, 100u);
  // The object hears Count, sets Label from inside, hears Label, its Label delegate runs; then Count's.
  EXPECT_EQ(Events(),
            (std::vector<std::string>{"TestNode:modified Count=100", "TestNode:modified Label=nested"}));
  // Each listener has one call from its registration and one from the change: setting Count to 100
  // makes the node's own hook set Label, which reaches the Label listener before Set returns.
  EXPECT_EQ(count.calls.size(), 2u);
  EXPECT_EQ(label.calls.size(), 2u);
  EXPECT_EQ(node->Get<std::string>(CTestNode::LABEL), "nested");
}

TEST_F(ModelTest, PropertyValuesConvertAndRejectMismatches) {
  auto* node = Make<CTestNode>(CTestNode::CLASS_ID);
  EXPECT_EQ(node->Get<uint32_t>(CTestNode::COUNT), 7u);
  EXPECT_EQ(node->Get<uint8_t>(CTestNode::MODE), 1u);
  EXPECT_EQ(node->GetAsString(CTestNode::MODE), "ON");
  EXPECT_DOUBLE_EQ(node->Get<double>(CTestNode::RATIO), 0.5);
  // Set checks the value and not only the C++ type: the int 12 is within the range of a u32,
  // whereas the -1 further down is refused.
  node->Set(CTestNode::COUNT, 12);  // an int literal fits u32
  EXPECT_EQ(node->Get<int>(CTestNode::COUNT), 12);
  node->SetFromString(CTestNode::MODE, "OFF");
  EXPECT_EQ(node->Get<uint8_t>(CTestNode::MODE), 0u);
  node->Set(CTestNode::LABEL, "text");
  EXPECT_EQ(node->Get<std::string>(CTestNode::LABEL), "text");

  // The label is printed with a failure, so it shows which case did not throw.
  struct Bad {
    const char* what;
    std::function<void()> call;
  };
  // Each entry breaks one rule. Numbers must fit the stored type, so 300 is too much for a u8,
  // whose largest value is 255. Set does not parse text, so "12" is refused for a u32 although
  // SetFromString takes text; and SetFromString wants the whole text to be a number, so "12abc"
  // fails.
  const Bad bad[] = {
      {"negative into u32", [&] { node->Set(CTestNode::COUNT, -1); }},
      {"too big for u8", [&] { node->Set(CTestNode::MODE, 300); }},
      {"text into u32", [&] { node->Set(CTestNode::COUNT, "12"); }},
      {"number into text", [&] { node->Set(CTestNode::LABEL, 5); }},
      {"unknown id", [&] { node->Set(0x7F00100F, 1); }},
      {"scalar access to a collection", [&] { node->Set(CTestNode::ITEMS, 1u); }},
      {"collection of the wrong type", [&] { node->GetCollection<std::string>(CTestNode::ITEMS); }},
      {"bad text", [&] { node->SetFromString(CTestNode::COUNT, "12abc"); }},
      {"unknown enumerator", [&] { node->SetFromString(CTestNode::MODE, "MAYBE"); }},
  };
  // Every case must throw and leave the node as it was: Count 12, Mode 0 from "OFF" and Label
  // "text", all set above.
  for (const auto& b : bad) {
    EXPECT_THROW(b.call(), CKelLogicError) << b.what;
  }
  // Nothing was stored by the refused calls.
  EXPECT_EQ(node->Get<uint32_t>(CTestNode::COUNT), 12u);
  EXPECT_EQ(node->Get<uint8_t>(CTestNode::MODE), 0u);
  EXPECT_EQ(node->Get<std::string>(CTestNode::LABEL), "text");
}

TEST_F(ModelTest, CollectionsNotifyThroughTheirOwner) {
  auto* a = Make<CTestNode>(CTestNode::CLASS_ID);
  auto* b = Make<CTestNode>(CTestNode::CLASS_ID);
  Listener l;
  a->RegisterPropertyChangeDelegate(CTestNode::ITEMS, MakeDelegate(&l, &Listener::OnChange));
  // A new object stays in the created state when it is changed, so it is made clean first to let
  // the move to modified show.
  a->SetObjectState(STATE_CLEAN);
  auto& items = a->GetCollection<uint32_t>(CTestNode::ITEMS);
  // The calls add up to 4: registration, Add(5), Add(6) and RemoveAt(0). Setting {5, 6} again
  // changes nothing and is not heard. Taking out index 0 leaves just the 6.
  items.Add(5);
  items.Add(6);
  items.Set({5, 6});  // unchanged
  items.RemoveAt(0);
  EXPECT_EQ(l.calls.size(), 4u);  // registration + three changes
  EXPECT_EQ(a->GetObjectState(), STATE_MODIFIED);
  EXPECT_EQ(a->GetAsString(CTestNode::ITEMS), "6");
  // Each object has its own collection; the class default stays empty.
  EXPECT_TRUE(b->GetCollection<uint32_t>(CTestNode::ITEMS).IsEmpty());
  const CScriptable& ca = *a;
  EXPECT_EQ(ca.GetCollection<uint32_t>(CTestNode::ITEMS).GetItems(), std::vector<uint32_t>{6});
  // One item is left, so index 3 is out of range and throws.
  EXPECT_THROW(items.GetAt(3), CKelLogicError);
}

// Every object starts from its class's defaults; a scalar is its own only once written, through any setter.
TEST_F(ModelTest, ScalarsStayWithTheClassDefaultsUntilWritten) {
  const CowDataStore& defaults = *CTestNode::GetMetaClassStatic().GetDefaultStore();
  // Each case writes through a different setter or type. The fallback is the class default as
  // text, which is also what a second, unwritten object must go on showing.
  struct Case {
    PropId id;
    std::function<void(CScriptable&)> write;
    const char* written;
    const char* fallback;
  } cases[] = {
      {CTestNode::COUNT, [](CScriptable& o) { o.Set(CTestNode::COUNT, uint32_t{9}); }, "9", "7"},
      {CTestNode::LABEL, [](CScriptable& o) { o.SetFromString(CTestNode::LABEL, "y"); }, "y", "x"},
      {CTestNode::RATIO, [](CScriptable& o) { o.Set(CTestNode::RATIO, 0.25); }, "0.25", "0.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fallback);
    auto* a = Make<CTestNode>(CTestNode::CLASS_ID);
    auto* b = Make<CTestNode>(CTestNode::CLASS_ID);
    // Compares addresses, not values: an unwritten scalar is the very property object held in the
    // default store of the class.
    EXPECT_EQ(a->FindProperty(c.id), defaults.Find(c.id));
    c.write(*a);
    // The write gave this object a property of its own. Without that step it would change the
    // default for every object of the class, which the checks on the second node and on the
    // default store rule out.
    EXPECT_NE(a->FindProperty(c.id), defaults.Find(c.id));
    EXPECT_EQ(a->GetAsString(c.id), c.written);
    EXPECT_EQ(b->GetAsString(c.id), c.fallback);
    EXPECT_EQ(defaults.Find(c.id)->ToString(), c.fallback);
    // Only the value is checked after the reset, not whether the object shares the default's
    // property again.
    a->ResetToDefault(c.id);
    EXPECT_EQ(a->GetAsString(c.id), c.fallback);
  }
}

TEST_F(ModelTest, AWriteOfTheValueHeldStaysWithTheDefaultsUnheard) {
  const CowDataStore& defaults = *CTestNode::GetMetaClassStatic().GetDefaultStore();
  auto* a = Make<CTestNode>(CTestNode::CLASS_ID);
  Events().clear();
  // 7 and "x" are the class defaults, so these writes change nothing: no own property is made, no
  // hook is called and the state stays as it was.
  a->Set(CTestNode::COUNT, uint32_t{7});
  a->Set(CTestNode::LABEL, "x");
  EXPECT_EQ(a->FindProperty(CTestNode::COUNT), defaults.Find(CTestNode::COUNT));
  EXPECT_EQ(a->FindProperty(CTestNode::LABEL), defaults.Find(CTestNode::LABEL));
  EXPECT_TRUE(EventsOf("TestNode:modified").empty());
  EXPECT_EQ(a->GetObjectState(), STATE_CREATED);
  // Still refused as any write of a mismatched value is.
  EXPECT_THROW(a->Set(CTestNode::COUNT, std::string("7")), CKelLogicError);
}

TEST_F(ModelTest, ParentChildEdgesKeepTheParentWhicheverEndIsLonger) {
  auto* parent = Make<CTestNode>(CTestNode::CLASS_ID);
  auto* other = Make<CTestNode>(CTestNode::CLASS_ID);
  std::vector<CScriptable*> kids;
  // Made without a parent, so each is noted for TearDown; those deleted with the parent later are
  // simply not found there.
  for (int i = 0; i < 40; ++i) kids.push_back(Make<CTestNode>(CTestNode::CLASS_ID));
  for (CScriptable* kid : kids) {
    EXPECT_TRUE(parent->AddObject(kid));
    EXPECT_FALSE(parent->AddObject(kid));  // no duplicate, told from the child's short list
    EXPECT_EQ(kid->GetParent(), parent);
  }
  // Adding to a second parent throws and does not move the child; it must be removed from the
  // first parent before another can take it.
  EXPECT_THROW(other->AddObject(kids[7]), CKelLogicError);  // a second parent
  // That is 41: the 40 nodes added here and the mandatory leaf of the parent. After one is
  // removed, 40 remain.
  const std::size_t children = parent->GetObjects().size();
  EXPECT_TRUE(parent->RemoveObject(kids[7]));
  EXPECT_FALSE(parent->RemoveObject(kids[7]));
  EXPECT_EQ(kids[7]->GetParent(), nullptr);
  EXPECT_TRUE(other->AddObject(kids[7]));
  EXPECT_EQ(kids[7]->GetParent(), other);
  EXPECT_EQ(parent->GetObjects().size(), children - 1);
  // Deleting a parent takes its children; one moved away stays, with its new parent.
  const StcHandle moved = kids[7]->GetObjectHandle(), stayed = kids[8]->GetObjectHandle();
  // Handles were taken beforehand because the pointer to a deleted node may no longer be read,
  // while a handle can still be looked up.
  EXPECT_TRUE(parent->MarkDelete());
  EXPECT_EQ(CHandleRegistry::Instance().Find(stayed), nullptr);
  ASSERT_EQ(CHandleRegistry::Instance().Find(moved), kids[7]);
  EXPECT_EQ(kids[7]->GetParent(), other);
  // Detached first, so the node is deleted on its own and the other parent stays.
  EXPECT_TRUE(other->RemoveObject(kids[7]));
  EXPECT_TRUE(kids[7]->MarkDelete());
}

TEST_F(ModelTest, AMandatoryRelationDefinedLaterIsMadeFromThenOn) {
  // The table is passed as a bare pointer without a length, so the pair of nulls marks its end.
  static const TagEntry kLateParent[] = {{"name", "LateParent"},
                                         {"id", "0x7F0A0000"},
                                         {"baseClass", "framework.Scriptable"},
                                         {nullptr, nullptr}};
  static const TagEntry kLateChild[] = {
      {"name", "LateChild"}, {"id", "0x7F0B0000"}, {"baseClass", "framework.Scriptable"}, {nullptr, nullptr}};
  // A minOccurs of 1 makes the child mandatory. The relation is registered along with the child
  // class, although its source is the parent class.
  static const TagEntry kLateRelation[] = {{"name", "ParentLate"},       {"id", "0x7F0A0001"},
                                           {"type", "ParentChild"},      {"srcClassRef", "LateParent"},
                                           {"dstClassRef", "LateChild"}, {"minOccurs", "1"},
                                           {"maxOccurs", "1"},           {nullptr, nullptr}};
  // The creator function returns a plain CScriptable, so an object's class has to come from the id
  // it is created with and not from its C++ type.
  static const CMetaClass& parentClass =
      RegisterClass(kLateParent, CScriptable::GetMetaClassStatic(), [] { return new CScriptable; }, {}, {});
  auto* before = Make(parentClass.GetClassId());
  ASSERT_NE(before, nullptr);
  EXPECT_TRUE(before->GetObjects().empty());
  // The child class and the relation come after objects of the parent class were made.
  static const CMetaClass& childClass = RegisterClass(kLateChild, CScriptable::GetMetaClassStatic(),
                                                      [] { return new CScriptable; }, {}, {kLateRelation});
  // The same class id as before now yields one child, so the mandatory relations are not fixed
  // when a class is first used.
  auto* after = Make(parentClass.GetClassId());
  ASSERT_NE(after, nullptr);
  ASSERT_EQ(after->GetObjects().size(), 1u);
  EXPECT_EQ(&after->GetObjects()[0]->GetMetaClass(), &childClass);
}

TEST_F(ModelTest, MarkDeleteRefusedThenChildrenFirstAndHandlesGone) {
  auto* parent = Make<CTestNode>(CTestNode::CLASS_ID);
  auto* child = Make<CTestChild>(CTestChild::CLASS_ID, parent);
  const StcHandle ph = parent->GetObjectHandle(), ch = child->GetObjectHandle();

  child->m_refuseDelete = true;
  // Holds the mandatory leaf and then the refusing child. The leaf is asked first and agrees,
  // which is what shows that agreeing alone does not delete it.
  const ScriptableVec childrenBefore = parent->GetObjects();
  ASSERT_GT(childrenBefore.size(), 1u);  // a mandatory leaf comes before the refusing child
  Events().clear();
  EXPECT_FALSE(parent->MarkDelete());  // the child refuses, so the parent stays
  EXPECT_EQ(CHandleRegistry::Instance().Find(ph), parent);
  EXPECT_EQ(CHandleRegistry::Instance().Find(ch), child);
  EXPECT_FALSE(parent->IsDeleted());
  // Nothing is deleted when any object of the tree refuses: the mandatory leaf asked before the refusal
  // stays.
  EXPECT_EQ(parent->GetObjects(), childrenBefore);
  for (CScriptable* c : childrenBefore) EXPECT_FALSE(c->IsDeleted());

  child->m_refuseDelete = false;
  // Drops the questions asked during the refused attempt, which would otherwise come before the
  // ones compared below.
  Events().clear();
  EXPECT_TRUE(parent->MarkDelete());
  auto asks = EventsOf("Test");
  std::vector<std::string> marks;
  for (const auto& e : asks)
    if (e.find("OnMarkDelete") != std::string::npos) marks.push_back(e);
  // The parent is asked first, then its children depth first, before anything is detached.
  EXPECT_EQ(marks, (std::vector<std::string>{"TestNode:OnMarkDelete", "TestLeaf:OnMarkDelete",
                                             "TestChild:OnMarkDelete", "TestLeaf:OnMarkDelete",
                                             "TestLeaf2:OnMarkDelete"}));
  EXPECT_EQ(CHandleRegistry::Instance().Find(ph), nullptr);
  EXPECT_EQ(CHandleRegistry::Instance().Find(ch), nullptr);

  // Handles are never reused.
  auto* again = Make<CTestNode>(CTestNode::CLASS_ID);
  // The new object's handle is greater than that of a deleted one, so an old handle cannot come to
  // mean a new object. Handle 0 finds nothing.
  EXPECT_GT(again->GetObjectHandle(), ch);
  EXPECT_EQ(CHandleRegistry::Instance().Find(0), nullptr);
}

// A parent being deleted lists only the children not yet detached, as a third object's relation delegate
// sees while each child leaves it.
TEST_F(ModelTest, WhileAParentDeletesItsChildrenItListsOnlyThoseLeft) {
  auto* parent = Make<CTestNode>(CTestNode::CLASS_ID);
  auto* watcher = Make<CTestNode>(CTestNode::CLASS_ID);
  std::vector<CScriptable*> results;
  for (int i = 0; i < 3; ++i) {
    results.push_back(Make<CTestResult>(CTestResult::CLASS_ID, parent));
    // The second relation to the watcher lets it hear when a result goes, while the parent is
    // still in the middle of its own deletion.
    ASSERT_TRUE(watcher->AddObject(results.back(), ResultChild));
  }
  // Looks at the parent from inside the callback, the moment when a list not yet updated would
  // show. Additions are ignored, and the leaving result is searched for both by its edge and by
  // its class.
  struct Ear {
    CScriptable* parent;
    std::vector<std::pair<std::size_t, bool>> seen;  // results left under the parent, and the one leaving
    void On(CScriptable*, RelationType, CScriptable* other, bool added) {
      if (added) return;
      const bool listed =
          parent->HasObject(other, ParentChild) || parent->GetObject(CTestResult::CLASS_ID) == other;
      seen.emplace_back(parent->GetObjects(CTestResult::CLASS_ID).size(), listed);
    }
  } ear{parent, {}};
  watcher->RegisterRelationChangeDelegate(MakeDelegate(&ear, &Ear::On));
  EXPECT_TRUE(parent->MarkDelete());
  // Of three results, 2, 1 and 0 are left as each one leaves, and the leaving one is already out
  // of the list. The parent's mandatory leaf is not counted because the query names the result
  // class.
  EXPECT_EQ(ear.seen, (std::vector<std::pair<std::size_t, bool>>{{2, false}, {1, false}, {0, false}}));
  EXPECT_TRUE(watcher->GetObjects(NULL_CLASS_ID, ResultChild).empty());
}

TEST_F(ModelTest, RelationsAreOrderedAndBothEndsHear) {
  auto* owner = Make<CTestNode>(CTestNode::CLASS_ID);
  auto* r1 = Make<CTestResult>(CTestResult::CLASS_ID, owner);
  auto* r2 = Make<CTestResult>(CTestResult::CLASS_ID, owner);
  Events().clear();
  // Added in the opposite order to their creation, so the list {r2, r1} below proves that order
  // follows the adding.
  EXPECT_TRUE(owner->AddObject(r2, ResultChild));
  EXPECT_TRUE(owner->AddObject(*r1, ResultChild));
  EXPECT_FALSE(owner->AddObject(r1, ResultChild));  // no duplicates
  EXPECT_EQ(EventsOf("TestNode:relation"),
            (std::vector<std::string>{"TestNode:relation (2,0) TestResult added",
                                      "TestNode:relation (2,0) TestResult added"}));
  EXPECT_EQ(owner->GetObjects(CResult::CLASS_ID, ResultChild), (ScriptableVec{r2, r1}));
  // Reverse reads the same edge from the other end, from the result to the node that lists it.
  EXPECT_EQ(r1->GetObject(NULL_CLASS_ID, ResultChild.Reverse()), owner);
  // Result children are not owned: removing the edge keeps the object and its parent.
  EXPECT_TRUE(owner->RemoveObject(r2, ResultChild));
  EXPECT_FALSE(owner->RemoveObject(r2, ResultChild));
  EXPECT_EQ(owner->GetObjects(NULL_CLASS_ID, ResultChild), (ScriptableVec{r1}));
  EXPECT_EQ(r2->GetParent(), owner);
  // Deleting a result child tells its owner over both relations.
  Events().clear();
  // The result hangs on the owner by two edges, so its deletion is heard twice: first over the
  // parent-child relation, then over the result relation.
  r1->MarkDelete();
  EXPECT_EQ(EventsOf("TestNode:relation"),
            (std::vector<std::string>{"TestNode:relation (1,0) TestResult removed",
                                      "TestNode:relation (2,0) TestResult removed"}));
  EXPECT_TRUE(owner->GetObjects(NULL_CLASS_ID, ResultChild).empty());

  // A second parent and a cycle are refused.
  auto* other = Make<CTestNode>(CTestNode::CLASS_ID);
  // The result still has its first parent, so another one is refused; the next line would put the
  // owner below its own child.
  EXPECT_THROW(other->AddObject(r2), CKelLogicError);
  EXPECT_THROW(r2->AddObject(owner), CKelLogicError);
}

TEST_F(ModelTest, TypeChecksAndLocator) {
  auto* project = Make<CProject>(CProject::CLASS_ID);
  auto* node = Make<CTestNode>(CTestNode::CLASS_ID, project);
  auto* child = Make<CTestChild>(CTestChild::CLASS_ID, node);
  EXPECT_TRUE(child->IsTypeOf(CTestNode::CLASS_ID));
  EXPECT_TRUE(child->IsTypeOf(CScriptable::CLASS_ID));
  EXPECT_TRUE(child->IsTypeOf("TestNode"));
  EXPECT_FALSE(node->IsTypeOf(CTestChild::CLASS_ID));
  EXPECT_FALSE(node->IsTypeOf("NoSuchClass"));
  EXPECT_EQ(ConvertToType<CTestChild>(static_cast<CScriptable*>(child)), child);
  EXPECT_EQ(ConvertToType<CTestResult>(static_cast<CScriptable*>(child)), nullptr);

  ScriptableVec found;
  ASSERT_TRUE(CScriptableLocator::GetObjects(found, CTestNode::CLASS_ID));  // the active project
  // The leaves are absent although their C++ type derives from CTestNode, so the search goes by
  // registered class. A parent comes before what is below it.
  EXPECT_EQ(found, (ScriptableVec{node, child}));
  ASSERT_TRUE(CScriptableLocator::GetObjects(found, CTestLeaf::CLASS_ID, node));
  EXPECT_EQ(found.size(), 3u);  // node's leaf, child's two leaves
  child->SetActive(false);
  CScriptableLocator::GetObjects(found, CTestLeaf::CLASS_ID, node, CScriptableLocator::ACTIVE_ONLY);
  // Of the three leaves only the node's own is left: the child is inactive, and its two leaves are
  // skipped with it although they were not made inactive themselves.
  EXPECT_EQ(found.size(), 1u);
  project->MarkDelete();
  // With no root given and no active project there is nowhere to search: the call answers false
  // and empties the list still filled from the search before.
  EXPECT_FALSE(CScriptableLocator::GetObjects(found, CTestNode::CLASS_ID));
  EXPECT_TRUE(found.empty());
}

// The locator goes down only where an object of the class is; it finds what a walk of every object finds,
// in the same order, with the same objects passed over.
TEST_F(ModelTest, LocatorFindsWhatAWalkOfEveryObjectFinds) {
  auto* project = Make<CProject>(CProject::CLASS_ID);
  std::vector<CScriptable*> roots = {project};
  // Builds four like branches, of which one serves as a root of its own, one has an inactive child
  // and the last is marked deleted below. The many probes are what a search for another class can
  // skip.
  for (int i = 0; i < 4; ++i) {
    auto* node = Make<CTestNode>(CTestNode::CLASS_ID, project);
    auto* child = Make<CTestChild>(CTestChild::CLASS_ID, node);
    Make<CTestNode>(CTestNode::CLASS_ID, child);
    for (int k = 0; k < 20; ++k) Make<CTestProbe>(CTestProbe::CLASS_ID, node);  // many of another class
    if (i == 1) roots.push_back(node);
    if (i == 2) child->SetActive(false);
  }
  auto* elsewhere = Make<CTestNode>(CTestNode::CLASS_ID);  // no part of the project
  Make<CTestChild>(CTestChild::CLASS_ID, elsewhere);
  roots.push_back(elsewhere);
  // One being deleted still has its edges; it and what is below it are passed over.
  CScriptable* going = project->GetObjects(CTestNode::CLASS_ID, ParentChild)[3];
  // Only the state is set, without MarkDelete, so the node keeps its edges and the search has to
  // pass it over by its state.
  going->SetObjectState(STATE_DELETED);

  // The plain search to compare with: it visits every child, lists it before going below it, and
  // leaves out the whole branch under one that is skipped. It is a std::function so that the
  // lambda can call itself by name.
  std::function<void(const CScriptable&, ClassId, CScriptableLocator::Filter, ScriptableVec&)> walk =
      [&](const CScriptable& node, ClassId id, CScriptableLocator::Filter filter, ScriptableVec& out) {
        for (CScriptable* c : node.GetObjects(NULL_CLASS_ID, ParentChild)) {
          if (c->IsDeleted() || (filter == CScriptableLocator::ACTIVE_ONLY && !c->GetActive())) continue;
          if (id == NULL_CLASS_ID || c->IsTypeOf(id)) out.push_back(c);
          walk(*c, id, filter, out);
        }
      };
  // Six ids, three roots and two filters give 36 comparisons. NULL_CLASS_ID stands for no
  // restriction by class.
  for (ClassId id : {CTestNode::CLASS_ID, CTestChild::CLASS_ID, CTestLeaf::CLASS_ID, CTestProbe::CLASS_ID,
                     CScriptable::CLASS_ID, NULL_CLASS_ID}) {
    for (CScriptable* root : roots) {
      for (auto filter : {CScriptableLocator::NO_FILTER, CScriptableLocator::ACTIVE_ONLY}) {
        ScriptableVec expected, found;
        walk(*root, id, filter, expected);
        ASSERT_TRUE(CScriptableLocator::GetObjects(found, id, root, filter));
        EXPECT_EQ(found, expected) << "class " << id << " below " << root->GetDebugName() << " filter "
                                   << filter;
      }
    }
  }
  // The deleted state was set only for the comparison, so it is taken back before TearDown deletes
  // the project.
  going->SetObjectState(STATE_MODIFIED);
}

TEST_F(ModelTest, PropertyChangesMarkTheObjectModified) {
  auto* node = Make<CTestNode>(CTestNode::CLASS_ID);
  node->Set(CTestNode::COUNT, 1u);
  EXPECT_EQ(node->GetObjectState(), STATE_CREATED);  // a new object stays new
  // Starting from clean, writing the 1 already held leaves the state alone, and the change to 2
  // moves it to modified.
  node->SetObjectState(STATE_CLEAN);
  node->Set(CTestNode::COUNT, 1u);
  EXPECT_EQ(node->GetObjectState(), STATE_CLEAN);  // no change, no state change
  node->Set(CTestNode::COUNT, 2u);
  EXPECT_EQ(node->GetObjectState(), STATE_MODIFIED);
}

TEST_F(ModelTest, CloneCopiesValuesUnderTheGivenParent) {
  auto* parent = Make<CTestNode>(CTestNode::CLASS_ID);
  auto* node = Make<CTestNode>(CTestNode::CLASS_ID, parent);
  node->Set(CTestNode::COUNT, 42u);
  node->GetCollection<uint32_t>(CTestNode::ITEMS).Add(3);
  // The copy is not noted for TearDown; it goes with the parent it is made under.
  auto* copy = dynamic_cast<CTestNode*>(node->Clone(parent));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Get<uint32_t>(CTestNode::COUNT), 42u);
  EXPECT_EQ(copy->GetAsString(CTestNode::ITEMS), "3");
  // The name is the exception among the copied values: the copy has one of its own.
  EXPECT_NE(copy->GetName(), node->GetName());
  EXPECT_EQ(copy->GetParent(), parent);
}

}  // namespace
}  // namespace test_model
