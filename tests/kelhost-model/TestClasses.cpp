/*
 * Turns literal tag tables into registered meta-classes and gives the classes hooks that log what
 * the host calls. Each GetMetaClassStatic keeps a function-local static filled by RegisterClass,
 * so the first call registers the class and later calls return the same reference. The base's
 * GetMetaClassStatic is evaluated as an argument, so a base is registered before a class deriving
 * from it. The s_registered initialiser at the end triggers all of this during load. The node,
 * child and leaf hooks write to the shared Events list, while the probe and the command record
 * into their own members.
 */
#include "TestClasses.h"

#include <deque>
#include <memory>

#include "kelhost/CowDataStore.h"
#include "kelhost/RelationManager.h"

namespace test_model {

// The list is built on the first call, so it is usable during static initialisation. Entries pile
// up until a caller clears the returned vector.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

namespace {

// Owns one class's registration data. The meta-class is handed raw pointers to the properties and
// the store, so an entry has to live as long as the class is in use. Members are destroyed in
// reverse order, so the store goes before the meta-class it was built from.
struct Registered {
  std::unique_ptr<CMetaClass> mc;
  std::unique_ptr<CowDataStore> store;
  // A deque, because AddProperty is given the address of each element: appending to a vector could
  // move the earlier ones.
  std::deque<CMetaProperty> props;
};

// A function-local static, so a class registered from another file's static initialiser finds it
// constructed. Appending to the deque leaves references to earlier entries valid.
std::deque<Registered>& Storage() {
  static std::deque<Registered> storage;
  return storage;
}

// The new object belongs to whoever calls the creator; RegisterClass passes the matching delete
// beside it.
template <class T>
ScriptableCreatorFunc Creator() {
  return [] { return new T; };
}

}  // namespace

// Call it once per class: every call appends another Storage entry and registers again. The
// function-local statics in the callers see to that.
const CMetaClass& RegisterClass(const TagEntry* classTags, const CMetaClass& base,
                                ScriptableCreatorFunc creator, std::vector<PropDef> props,
                                std::vector<const TagEntry*> relations,
                                std::vector<MetaEnumerationInfo> enums,
                                std::vector<const Attribute*> classAttributes) {
  Storage().emplace_back();
  Registered& r = Storage().back();
  MetaClassInfo info(InitializeTagInfo(classTags));
  // Enumerations go into info first, because the meta-class is constructed from it on the next
  // line.
  for (auto& e : enums) info.AddEnumeration(e);
  r.mc = std::make_unique<CMetaClass>(info, &base, std::move(creator), [](CScriptable* o) { delete o; });
  // The manager gets a plain pointer; ownership stays with Storage.
  CMetaClassManager::Instance().Register(r.mc.get());
  r.store = std::make_unique<CowDataStore>(*r.mc);
  for (const auto& prop : props) {
    // Appended first and initialised in place, so the address given to AddProperty below is the
    // final one.
    r.props.emplace_back();
    CMetaProperty& p = r.props.back();
    p.Init(InitializeTagInfo(prop.tags));
    for (const Attribute* a : prop.attributes) p.AddAttribute(a);
    r.mc->AddProperty(&p);
    r.store->AddDefault(p);
  }
  for (const TagEntry* rel : relations) CRelationManager::Instance().AddRelation(InitializeTagInfo(rel));
  for (const Attribute* a : classAttributes) r.mc->AddAttribute(a);
  // Runs once the class's own defaults are in. TestChild, for example, adds only Extra in the loop
  // above and relies on this step for TestNode's Count, Label, Mode, Items and Ratio.
  r.store->MergeBaseChain(*r.mc);
  r.mc->SetDefaultStore(r.store.get());
  return *r.mc;
}

// --- TestNode ---

bool CTestNode::s_refuseInit = false;

namespace {
// Tables are passed as bare pointers, so the closing null pair is what marks the end. The id text
// has to equal the constant in the header, here CLASS_ID.
const TagEntry kNodeTags[] = {{"name", "TestNode"},
                              {"id", "0x7F001000"},
                              {"baseClass", "framework.Scriptable"},
                              {"displayName", "Test Node "},
                              {nullptr, nullptr}};
const TagEntry kCountTags[] = {{"name", "Count"}, {"id", "0x7F001001"},   {"type", "u32"},
                               {"default", "7"},  {"category", "config"}, {nullptr, nullptr}};
const TagEntry kLabelTags[] = {{"name", "Label"}, {"id", "0x7F001002"},   {"type", "string"},
                               {"default", "x"},  {"category", "config"}, {nullptr, nullptr}};
// The enumName has to match the name given to MetaEnumerationInfo below. The default is written as
// an entry name: ON stands for 1 in kModeEntries.
const TagEntry kModeTags[] = {{"name", "Mode"},         {"id", "0x7F001003"}, {"type", "u8"},
                              {"enumName", "EnumMode"}, {"default", "ON"},    {"category", "config"},
                              {nullptr, nullptr}};
// An unbounded maxOccurs makes this a collection, and a minOccurs of 0 lets it be empty.
const TagEntry kItemsTags[] = {{"name", "Items"},     {"id", "0x7F001004"}, {"type", "handle"},
                               {"default", "0"},      {"minOccurs", "0"},   {"maxOccurs", "unbounded"},
                               {"category", "input"}, {nullptr, nullptr}};
const TagEntry kRatioTags[] = {{"name", "Ratio"},  {"id", "0x7F001005"},   {"type", "double"},
                               {"default", "0.5"}, {"category", "config"}, {nullptr, nullptr}};
// Minimum and maximum of 1 make the leaf mandatory. The target is named by text only, since
// s_registered reaches TestNode before TestLeaf.
const TagEntry kNodeLeafRelation[] = {
    {"name", "ParentLeaf"},      {"id", "0x7F001006"}, {"type", "ParentChild"}, {"srcClassRef", "TestNode"},
    {"dstClassRef", "TestLeaf"}, {"minOccurs", "1"},   {"maxOccurs", "1"},      {nullptr, nullptr}};
const MetaEnumerationEntry kModeEntries[] = {{"OFF", "Off", 0}, {"ON", "On", 1}, {nullptr, nullptr, 0}};
const AttributePropertyDescription kCountDescription("How many");
}  // namespace

const CMetaClass& CTestNode::GetMetaClassStatic() {
  static const CMetaClass& mc =
      RegisterClass(kNodeTags, CScriptable::GetMetaClassStatic(), Creator<CTestNode>(),
                    {{kCountTags, {&kCountDescription}},
                     {kLabelTags, {}},
                     {kModeTags, {}},
                     {kItemsTags, {}},
                     {kRatioTags, {}}},
                    {kNodeLeafRelation}, {MetaEnumerationInfo("EnumMode", kModeEntries)});
  return mc;
}

// The refusal is one-shot: the flag is cleared before false is returned, so the next node
// initialises normally. The event is logged first, so a refused call shows up too. A TestChild can
// use up the refusal as well, since its class id is not one of the two excluded.
bool CTestNode::OnInit() {
  Events().push_back(Tag() + ":OnInit");
  if (s_refuseInit && GetMetaClass().GetClassId() != CTestLeaf::CLASS_ID &&
      GetMetaClass().GetClassId() != CTestLeaf2::CLASS_ID) {
    s_refuseInit = false;
    return false;
  }
  return true;
}

// The flag belongs to the object and stays set, so each attempt is refused and logged as
// "TestNode:OnMarkDelete refused" until a test resets it.
bool CTestNode::OnMarkDelete() {
  Events().push_back(Tag() + ":OnMarkDelete" + (m_refuseDelete ? " refused" : ""));
  return !m_refuseDelete;
}

// A rename is logged as ":name" and returns early, so it leaves no ":modified" entry.
void CTestNode::OnPropertyModified(Property& prop) {
  if (prop.GetPropertyId() == PROP_NAME) {
    m_names.push_back(GetName());
    Events().push_back(Tag() + ":name " + GetName());
    return;
  }
  // Logged before the nested Set, so "TestNode:modified Count=100" precedes anything the change of
  // Label logs. The nesting stops there, because LABEL does not match the COUNT test.
  Events().push_back(Tag() + ":modified " + prop.GetMetaProperty().GetName() + "=" + prop.ToString());
  // A nested change: setting Count to 100 also sets Label, from inside this notification.
  if (prop.GetPropertyId() == COUNT && Get<uint32_t>(COUNT) == 100) Set(LABEL, std::string("nested"));
}

// The object at the other end must not be null, since its class name goes into the entry. The
// numbers in brackets are the relation's id and direction.
void CTestNode::OnRelationModified(RelationType rel, CScriptable* other, bool added) {
  Events().push_back(Tag() + ":relation (" + std::to_string(rel.id) + "," + std::to_string(rel.dir) + ") " +
                     other->GetMetaClass().GetName() + (added ? " added" : " removed"));
}

// --- TestChild and leaves ---

namespace {
const TagEntry kChildTags[] = {
    {"name", "TestChild"}, {"id", "0x7F002000"}, {"baseClass", "TestNode"}, {nullptr, nullptr}};
const TagEntry kExtraTags[] = {{"name", "Extra"}, {"id", "0x7F002001"},   {"type", "s64"},
                               {"default", "-3"}, {"category", "config"}, {nullptr, nullptr}};
// Comes on top of the ParentLeaf relation of TestNode, so a child has two mandatory leaves of
// different classes.
const TagEntry kChildLeaf2Relation[] = {
    {"name", "ParentLeaf2"},      {"id", "0x7F002002"}, {"type", "ParentChild"}, {"srcClassRef", "TestChild"},
    {"dstClassRef", "TestLeaf2"}, {"minOccurs", "1"},   {"maxOccurs", "1"},      {nullptr, nullptr}};
// A leaf reuses TestNode's hooks in code, but its meta-class derives framework.Scriptable: a leaf of class
// TestNode would need a leaf of its own.
const TagEntry kLeafTags[] = {
    {"name", "TestLeaf"}, {"id", "0x7F003000"}, {"baseClass", "framework.Scriptable"}, {nullptr, nullptr}};
// Its meta-class chain is TestLeaf, then framework.Scriptable, so TestLeaf2 takes on no leaf
// relation from TestNode either.
const TagEntry kLeaf2Tags[] = {
    {"name", "TestLeaf2"}, {"id", "0x7F004000"}, {"baseClass", "TestLeaf"}, {nullptr, nullptr}};
}  // namespace

const CMetaClass& CTestChild::GetMetaClassStatic() {
  static const CMetaClass& mc =
      RegisterClass(kChildTags, CTestNode::GetMetaClassStatic(), Creator<CTestChild>(), {{kExtraTags, {}}},
                    {kChildLeaf2Relation});
  return mc;
}

// Unlike s_refuseInit this stays set until a test resets it. It also governs TestLeaf2, which
// inherits this OnInit.
bool CTestLeaf::s_refuseLeafInit = false;

// With framework.Scriptable as base, a leaf has none of TestNode's properties, although the C++
// class inherits constants such as COUNT.
const CMetaClass& CTestLeaf::GetMetaClassStatic() {
  static const CMetaClass& mc =
      RegisterClass(kLeafTags, CScriptable::GetMetaClassStatic(), Creator<CTestLeaf>(), {}, {});
  return mc;
}

// Does not call CTestNode::OnInit, so making a mandatory leaf cannot use up a pending
// s_refuseInit.
bool CTestLeaf::OnInit() {
  Events().push_back(Tag() + ":OnInit");
  return !s_refuseLeafInit;
}

const CMetaClass& CTestLeaf2::GetMetaClassStatic() {
  static const CMetaClass& mc =
      RegisterClass(kLeaf2Tags, CTestLeaf::GetMetaClassStatic(), Creator<CTestLeaf2>(), {}, {});
  return mc;
}

// --- Project and probe ---

namespace {
const TagEntry kProjectTags[] = {
    {"name", "TestProject"}, {"id", "0x7F005000"}, {"baseClass", "framework.Project"}, {nullptr, nullptr}};
// The minimum of 1 is what gets a probe made together with its project.
const TagEntry kProbeRelation[] = {{"name", "ParentProbe"},      {"id", "0x7F005001"},
                                   {"type", "ParentChild"},      {"srcClassRef", "TestProject"},
                                   {"dstClassRef", "TestProbe"}, {"minOccurs", "1"},
                                   {"maxOccurs", "1"},           {nullptr, nullptr}};
const TagEntry kProbeTags[] = {
    {"name", "TestProbe"}, {"id", "0x7F006000"}, {"baseClass", "framework.Scriptable"}, {nullptr, nullptr}};
}  // namespace

const CMetaClass& CTestProject::GetMetaClassStatic() {
  static const CMetaClass& mc = RegisterClass(kProjectTags, CProject::GetMetaClassStatic(),
                                              Creator<CTestProject>(), {}, {kProbeRelation});
  return mc;
}

const CMetaClass& CTestProbe::GetMetaClassStatic() {
  static const CMetaClass& mc =
      RegisterClass(kProbeTags, CScriptable::GetMetaClassStatic(), Creator<CTestProbe>(), {}, {});
  return mc;
}

// Takes a snapshot of both pointers at this moment; later changes do not reach it. A test can thus
// tell whether the project was already active, and the parent already linked, during
// initialisation.
bool CTestProbe::OnInit() {
  m_activeAtInit = CProject::GetCurrentActiveInstance();
  m_parentAtInit = GetParent();
  return true;
}

// --- Abstract ---

namespace {
const TagEntry kAbstractTags[] = {{"name", "TestAbstract"},
                                  {"id", "0x7F007000"},
                                  {"baseClass", "framework.Scriptable"},
                                  {"canCreate", "false"},
                                  {nullptr, nullptr}};
}

const CMetaClass& CTestAbstract::GetMetaClassStatic() {
  static const CMetaClass& mc = RegisterClass(
      kAbstractTags, CScriptable::GetMetaClassStatic(),
      []() -> CScriptable* { throw CKelLogicError("Trying to create an abstract class : CTestAbstract"); },
      {}, {});
  return mc;
}

// --- Result ---

namespace {
const TagEntry kResultTags[] = {
    {"name", "TestResult"}, {"id", "0x7F008000"}, {"baseClass", "framework.Result"}, {nullptr, nullptr}};
const TagEntry kTotalTags[] = {{"name", "Total"}, {"id", "0x7F008001"},   {"type", "u64"},
                               {"default", "0"},  {"category", "result"}, {nullptr, nullptr}};
const TagEntry kCpuIdTags[] = {{"name", "CpuId"}, {"id", "0x7F008002"},   {"type", "u32"},
                               {"default", "0"},  {"category", "result"}, {nullptr, nullptr}};
const TagEntry kStampTags[] = {{"name", "Stamp"}, {"id", "0x7F008003"},   {"type", "string"},
                               {"default", "0"},  {"category", "result"}, {nullptr, nullptr}};
// With a minimum of 0 a node starts without a result, unlike the mandatory ParentLeaf.
const TagEntry kResultRelation[] = {
    {"name", "ResultParent"},      {"id", "0x7F008004"}, {"type", "ResultChild"}, {"srcClassRef", "TestNode"},
    {"dstClassRef", "TestResult"}, {"minOccurs", "0"},   {"maxOccurs", "1"},      {nullptr, nullptr}};
// Attached to CpuId alone. Attributes are passed by address, so they are static objects.
const AttributeIsPropertyResettable kNotResettable(false);
}  // namespace

const CMetaClass& CTestResult::GetMetaClassStatic() {
  static const CMetaClass& mc =
      RegisterClass(kResultTags, CResult::GetMetaClassStatic(), Creator<CTestResult>(),
                    {{kTotalTags, {}}, {kCpuIdTags, {&kNotResettable}}, {kStampTags, {}}}, {kResultRelation});
  return mc;
}

// --- Command ---

namespace {
const TagEntry kCommandTags[] = {{"name", "TestCommand"},
                                 {"id", "0x7F009000"},
                                 {"baseClass", "framework.PassFailCommand"},
                                 {"displayName", "Test Command"},
                                 {nullptr, nullptr}};
const AttributeSequenceable kSequenceable(true);
const AttributeCommandCategory kCategory("Tests");
}  // namespace

// The three empty lists are properties, relations and enumerations; the class attributes come
// last.
const CMetaClass& CTestCommand::GetMetaClassStatic() {
  static const CMetaClass& mc =
      RegisterClass(kCommandTags, CPassFailCommand::GetMetaClassStatic(), Creator<CTestCommand>(), {}, {}, {},
                    {&kSequenceable, &kCategory});
  return mc;
}

// Only ValidationError mode fails here, with one error added to the context. The call is recorded
// either way.
bool CTestCommand::Validate(CBaseValidationContext& ctx) {
  m_calls.push_back("Validate");
  if (m_mode == Mode::ValidationError) {
    ctx.AddValidationError("TestClasses.cpp:1", "TestCommand :nothing to act on");
    return false;
  }
  return true;
}

// Plays out the outcome chosen in m_mode, recording the call first so that a run that throws is
// still counted.
bool CTestCommand::DoPassFailRun() {
  m_calls.push_back("DoPassFailRun");
  switch (m_mode) {
    case Mode::Pass:
      SetPassFailState(PASS_FAIL_STATE_PASSED);
      SetStatus("Command Successful");
      return true;
    // State and status are set before the throw, so they are already in place when the exception
    // leaves.
    case Mode::CommandError:
      SetPassFailState(PASS_FAIL_STATE_FAILED);
      SetStatus(" Session s1 got error:boom");
      throw CCommandErrorException(" Session s1 got error:boom");
    // Throws without touching state or status, which keep the values they had before the run.
    case Mode::OtherError:
      throw std::runtime_error("disk full");
    case Mode::ReturnFalse:
      SetPassFailState(PASS_FAIL_STATE_FAILED);
      SetStatus("no sessions");
      return false;
    case Mode::ValidationError:
      break;
  }
  return true;
}

// Registered at load, as a plug-in's classes are.
namespace {
// The comma operator runs the calls from left to right and yields true. Keep this below the tables
// and attribute objects: dynamic initialisation within a file goes from top to bottom, and
// registration takes the addresses of those attributes.
const bool s_registered =
    (CTestNode::GetMetaClassStatic(), CTestChild::GetMetaClassStatic(), CTestLeaf::GetMetaClassStatic(),
     CTestLeaf2::GetMetaClassStatic(), CTestProject::GetMetaClassStatic(), CTestProbe::GetMetaClassStatic(),
     CTestAbstract::GetMetaClassStatic(), CTestResult::GetMetaClassStatic(),
     CTestCommand::GetMetaClassStatic(), true);
}

}  // namespace test_model
