/*
 * Supplies a counter result class with its locator and handler, and builds the object tree the
 * result tests run on. HandleSubscribe and HandleUnsubscribe only keep the books in m_current and
 * m_removed; UpdateSubscription then resolves both to ports and adds or drops the result links.
 * SetUp registers the handler once the tree stands, and MakeQuery notes its data sets so that
 * TearDown can delete them while the handler is still registered.
 */
#include "ResultsFrameworkFixture.h"

#include "kelhost/Attribute.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/Project.h"
#include "kelhost/ResultDataSet.h"
#include "kelhost/ResultQuery.h"

namespace results_test {

namespace {

const TagEntry kCounterTags[] = {{"name", "TestCounter"},
                                 {"id", "0x7F101000"},
                                 {"baseClass", "framework.Result"},
                                 {"canCreate", "true"},
                                 {nullptr, nullptr}};
const TagEntry kCountTags[] = {{"name", "Count"}, {"id", "0x7F101001"},   {"type", "u64"},
                               {"default", "0"},  {"category", "result"}, {"displayName", "Count (pkts)"},
                               {nullptr, nullptr}};
// Has no default tag; SetUp gives each counter a label.
const TagEntry kLabelTags[] = {{"name", "Label"},      {"id", "0x7F101002"},     {"type", "string"},
                               {"category", "result"}, {"displayName", "Label"}, {nullptr, nullptr}};
const AttributeResultPropertyIsDefaultForSubscription kShownByDefault(true);

// Must follow kShownByDefault, whose address the registration takes.
const bool s_registered = (CTestCounter::GetMetaClassStatic(), true);

}  // namespace

const CMetaClass& CTestCounter::GetMetaClassStatic() {
  static const CMetaClass& mc =
      test_model::RegisterClass(kCounterTags, CResult::GetMetaClassStatic(), [] { return new CTestCounter; },
                                {{kCountTags, {&kShownByDefault}}, {kLabelTags, {}}}, {});
  return mc;
}

// Appends the one path from project over device to port; for other result classes it adds nothing.
void CTestLocator::GetDataModelPaths(const ResultType& type, std::vector<DataModelPath>& paths) const {
  if (type.resultClassId == CTestCounter::CLASS_ID)
    paths.push_back({CProject::CLASS_ID, CExternalDevice::CLASS_ID, CExternalDevicePort::CLASS_ID});
}

// An unknown id is ignored. The subscription is copied before the erase destroys it, because
// UpdateSubscription still needs to know which ports to detach.
void CTestHandler::HandleUnsubscribe(uint32_t id) {
  auto it = m_current.find(id);
  if (it == m_current.end()) return;
  m_removed.push_back(it->second);
  m_current.erase(it);
}

void CTestHandler::UpdateSubscription() {
  ++updates;
  std::vector<ResultSubscription> current;
  for (const auto& e : m_current) current.push_back(e.second);
  CSubscriptionInfoMap currentMap, removedMap;
  CResultHelper::CreateSubscriptionInfoMap(current, m_locator, currentMap);
  CResultHelper::CreateSubscriptionInfoMap(m_removed, m_locator, removedMap);
  // Has to precede the loops: a port that another subscription still covers must not lose its
  // counters when one view ends.
  CResultHelper::AggregateSubscriptions(currentMap, removedMap);
  for (const auto& [port, s] : currentMap.GetEntries())
    for (CScriptable* c : port->GetObjects(CTestCounter::CLASS_ID, ParentChild))
      port->AddObject(c, ResultChild);
  for (const auto& [port, s] : removedMap.GetEntries())
    for (CScriptable* c : port->GetObjects(CTestCounter::CLASS_ID, ParentChild))
      port->RemoveObject(c, ResultChild);
  CResultHelper::UpdateResultChildren(currentMap, removedMap);
  CResultHelper::UpdateResultChildrenListeners(currentMap, removedMap);
  // Each removal is thus handled in one update only.
  m_removed.clear();
}

void ResultsFrameworkTest::SetUp() {
  project = CScriptableCreator::Create(CProject::CLASS_ID);
  ASSERT_NE(project, nullptr);
  for (int d = 0; d < 2; ++d) {
    auto* device = CScriptableCreator::CreateT<CExternalDevice>(project);
    ASSERT_NE(device, nullptr);
    device->SetName("dev" + std::to_string(d));
    device->SetPortsInfo({"p0", "p1"}, {"up", "up"});
    // SetPortsInfo comes first because this loop visits the ports it sets up, two per device.
    for (CScriptable* port : device->GetObjects(CExternalDevicePort::CLASS_ID)) {
      auto* counter = CScriptableCreator::Create(CTestCounter::CLASS_ID, port);
      ASSERT_NE(counter, nullptr);
      // Differs from the default of 0, so a reset can be seen.
      counter->Set(CTestCounter::PROP_COUNT, uint64_t{7});
      counter->Set(CTestCounter::PROP_LABEL, std::string("lbl"));
    }
    devices.push_back(device);
  }
  CResultModule::Instance().RegisterResultHandler(&handler, false);
}

void ResultsFrameworkTest::TearDown() {
  // Looked up by handle, since a test may have deleted the data set itself.
  for (StcHandle h : dataSets)
    if (CScriptable* ds = CHandleRegistry::Instance().Find(h)) ds->MarkDelete();
  CResultModule::Instance().UnregisterResultHandler(&handler);
  // The project is null if SetUp failed early; TearDown still runs then.
  if (project != nullptr && CProject::GetCurrentActiveInstance() == project) project->MarkDelete();
  CProject::SetCurrentActiveInstance(nullptr);
}

CExternalDevicePort* ResultsFrameworkTest::Port(std::size_t device, std::size_t port) const {
  return ConvertToType<CExternalDevicePort>(
      devices.at(device)->GetObjects(CExternalDevicePort::CLASS_ID).at(port));
}

// Goes through ParentChild, so the counter is found with or without a subscription.
CTestCounter* ResultsFrameworkTest::Counter(std::size_t device, std::size_t port) const {
  return ConvertToType<CTestCounter>(Port(device, port)->GetObject(CTestCounter::CLASS_ID, ParentChild));
}

// The query is left unsubscribed; the caller starts it.
CResultQuery* ResultsFrameworkTest::MakeQuery(const std::vector<StcHandle>& covered) {
  CScriptable* ds = CScriptableCreator::Create(CResultDataSet::CLASS_ID);
  dataSets.push_back(ds->GetObjectHandle());
  auto* q = ConvertToType<CResultQuery>(CScriptableCreator::Create(CResultQuery::CLASS_ID, ds));
  q->SetConfigClassId(CExternalDevicePort::CLASS_ID);
  q->SetResultClassId(CTestCounter::CLASS_ID);
  q->SetConfigHandles(covered);
  return q;
}

}  // namespace results_test
