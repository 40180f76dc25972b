// The plug-in's results handler and locator as the host's result framework drives them: the result types
// and paths it declares, result children of subscribed sessions, the paging cookie of the VMware CPU and
// NIC results, charting and series names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ResultsFixture.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/Project.h"
#include "kelhost/ResultDataSet.h"
#include "kelhost/ResultModule.h"
#include "kelhost/ResultQuery.h"
#include "results/ConfiguratorResultsHandler.h"
#include "results/ConfiguratorResultsLocator.h"
#include "results/ExternalDeviceCustomNCommandResults.h"
#include "results/ExternalDevicePortResults.h"
#include "results/ExternalDeviceRunConfigCommandResults.h"
#include "results/ExternalDeviceVmwareCpuResults.h"
#include "results/ExternalDeviceVmwareNicResults.h"
#include "sessions/ExternalDeviceSession.h"
#include "sessions/ExternalDummyDevice.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::core::CExternalDevicePort;
using ::kel::framework::ClassId;
using ::kel::framework::CResultDataSet;
using ::kel::framework::CResultModule;
using ::kel::framework::CResultQuery;
using ::kel::framework::CScriptable;
using ::kel::framework::CScriptableCreator;
using ::kel::framework::DataModelPath;
using ::kel::framework::ParentChild;
using ::kel::framework::ResultChild;
using ::kel::framework::ResultSubscription;
using ::kel::framework::ResultType;
using ::kel::framework::ScriptableVec;
using ::kel::framework::StcHandle;

constexpr ClassId kPort = CExternalDevicePort::CLASS_ID;
constexpr ClassId kSession = CExternalDeviceSession::CLASS_ID;
constexpr ClassId kCpu = CExternalDeviceVmwareCpuResults::CLASS_ID;

class ResultsHandler : public edc_results_test::ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    // The handler is one shared instance, registered again before each test; subscriptions made
    // through CResultModule or a query reach it this way, as no test passes the handler to them.
    CResultModule::Instance().RegisterResultHandler(&handler, false);
  }
  void TearDown() override {
    // Data sets are made without a parent, so deleting the project would not remove them; they go
    // first, while the project still exists. Handles are kept instead of pointers so that a data
    // set already gone is skipped.
    for (StcHandle h : m_dataSets)
      if (CScriptable* ds = ::kel::framework::CHandleRegistry::FindObject(h)) ds->MarkDelete();
    ProjectFixture::TearDown();
  }

  // A data set with one query; `cookie` is the view's paging text.
  CResultQuery* MakeQuery(ClassId config, ClassId result, const std::vector<StcHandle>& covered,
                          const std::string& cookie = std::string()) {
    // The interval of 1000 set here is the value that turns up in the expected cookies and stored
    // subscriptions of tests that set no other. Callers get the query and reach its data set
    // through GetDataSet.
    auto* ds =
        ::kel::framework::ConvertToType<CResultDataSet>(CScriptableCreator::Create(CResultDataSet::CLASS_ID));
    m_dataSets.push_back(ds->GetObjectHandle());
    ds->SetNotifyInterval(1000);
    auto* q =
        ::kel::framework::ConvertToType<CResultQuery>(CScriptableCreator::Create(CResultQuery::CLASS_ID, ds));
    q->SetConfigClassId(config);
    q->SetResultClassId(result);
    q->SetConfigHandles(covered);
    q->SetInternalCookie(cookie);
    return q;
  }

  CExternalDeviceVmwareCpuResults* AddCpu(CScriptable* owner, uint64_t id) {
    auto* cpu = CScriptableCreator::CreateT<CExternalDeviceVmwareCpuResults>(owner);
    // The id is set before the result link is added, so a listener on that link sees the object
    // with its page already known.
    cpu->SetCpuId(id);
    owner->AddObject(cpu, ResultChild);
    return cpu;
  }

  // The stored copy of the query's subscription.
  const ResultSubscription& Stored(const CResultQuery& q) const {
    // Call this between Subscribe and Unsubscribe: at() throws for an id the handler does not
    // hold, and the returned reference must not outlive the entry.
    return handler.GetSubscriptions().at(q.GetSubscriptionId());
  }

  CConfiguratorResultsHandler& handler = CConfiguratorResultsHandler::Instance();

 private:
  std::vector<StcHandle> m_dataSets;
};

TEST_F(ResultsHandler, ServesTheSixteenResultTypesInOrder) {
  EXPECT_EQ(handler.GetName(), "CConfiguratorResultsHandler");
  // Eleven session types, four port types and one for class 0x31013000. The order is part of the
  // check, so a new type added in the middle of the handler's list fails here.
  const std::vector<std::pair<ClassId, ClassId>> expected = {
      {kPort, 0x3101B000},    {0x31013000, 0x31006000}, {kSession, 0x31007000}, {kSession, 0x31008000},
      {kSession, 0x31009000}, {kSession, 0x3100A000},   {kSession, 0x3100B000}, {kSession, 0x3100C000},
      {kSession, 0x3100D000}, {kSession, 0x3100E000},   {kSession, 0x3100F000}, {kSession, 0x31010000},
      {kSession, 0x31011000}, {kPort, 0x31039000},      {kPort, 0x3103A000},    {kPort, 0x3103B000}};
  const auto types = handler.GetResultTypeVector();
  ASSERT_EQ(types.size(), expected.size());
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i].configClassId, expected[i].first) << i;
    EXPECT_EQ(types[i].resultClassId, expected[i].second) << i;
  }
}

TEST_F(ResultsHandler, LocatorPathsLeadFromTheProjectToTheConfigurationClass) {
  // A path lists class ids from the top down and ends at the configuration class. Port and session
  // share the first two steps; 0x31013000 hangs directly below 0x3000, so its path has two steps.
  const DataModelPath toPort = {0x3000, 0x1004000, kPort};
  const struct {
    ResultType type;
    std::vector<DataModelPath> paths;
  } cases[] = {
      {{kPort, 0x3101B000}, {toPort}},
      {{kPort, kCpu}, {toPort}},
      {{kPort, 0x31039000}, {toPort}},
      {{0x31013000, 0x31006000}, {{0x3000, 0x31013000}}},
      {{kSession, 0x31009000}, {{0x3000, 0x1004000, kSession}}},
      {{kSession, 0x31011000}, {{0x3000, 0x1004000, kSession}}},
      {{kSession, 0x3101B000}, {}},  // port results are not under sessions
      {{kPort, 0x31009000}, {}},
      {{0x31013000, 0x3101B000}, {}},
  };
  for (const auto& c : cases) {
    std::vector<DataModelPath> paths;
    // Paths come back through the out parameter, so it is a new vector per case. A pair the
    // handler does not serve must leave it empty, even when both of its class ids occur in other
    // pairs.
    CConfiguratorResultsLocator::Instance().GetDataModelPaths(c.type, paths);
    EXPECT_EQ(paths, c.paths) << std::hex << c.type.configClassId << " " << c.type.resultClassId;
  }
}

TEST_F(ResultsHandler, SubscribedSessionResultsBecomeResultChildrenOnceAndLoseItAfterUnsubscribe) {
  auto* device = AddDevice({"eth0"});
  CScriptable* session = CScriptableCreator::Create(kSession, device);
  ASSERT_NE(session, nullptr);
  auto* first = CScriptableCreator::CreateT<CExternalDeviceCustom3CommandResults>(session);
  auto* second = CScriptableCreator::CreateT<CExternalDeviceCustom3CommandResults>(session);
  session->AddObject(first, ResultChild);  // one was a result child already
  // The covered handle is the device while the configuration class is the session, so the handler
  // has to search below the covered object to find the results.
  CResultQuery* q =
      MakeQuery(kSession, CExternalDeviceCustom3CommandResults::CLASS_ID, {device->GetObjectHandle()});
  ASSERT_TRUE(q->Subscribe());
  EXPECT_EQ(session->GetObjects(CExternalDeviceCustom3CommandResults::CLASS_ID, ResultChild),
            ScriptableVec({first, second}));
  EXPECT_EQ(q->GetResults(), ScriptableVec({first, second}));
  // Subscribing again changes nothing.
  ASSERT_TRUE(q->Subscribe());
  EXPECT_EQ(session->GetObjects(CExternalDeviceCustom3CommandResults::CLASS_ID, ResultChild).size(), 2u);
  // One Unsubscribe undoes two Subscribe calls. It also takes the link from the result that had it
  // beforehand, but the parent links stay, so the results themselves live on under the session.
  q->Unsubscribe();
  EXPECT_TRUE(session->GetObjects(CExternalDeviceCustom3CommandResults::CLASS_ID, ResultChild).empty());
  EXPECT_EQ(session->GetObjects(CExternalDeviceCustom3CommandResults::CLASS_ID, ParentChild).size(), 2u);
}

TEST_F(ResultsHandler, PortAndDummyDeviceResultsFollowTheirSubscriptions) {
  auto* device = AddDevice({"eth0"});
  CScriptable* port = device->GetPorts().at(0);
  auto* portResults = CScriptableCreator::CreateT<CExternalDevicePortResults>(port);
  auto* dummy = CScriptableCreator::CreateT<CExternalDummyDevice>(project);
  ASSERT_NE(dummy, nullptr);
  auto* run = CScriptableCreator::CreateT<CExternalDeviceRunConfigCommandResults>(dummy);
  // No covered handles are given, and the subscription must still reach the results in the
  // project.
  CResultQuery* ports = MakeQuery(kPort, CExternalDevicePortResults::CLASS_ID, {});
  CResultQuery* runs =
      MakeQuery(CExternalDummyDevice::CLASS_ID, CExternalDeviceRunConfigCommandResults::CLASS_ID, {});
  ASSERT_TRUE(ports->Subscribe());
  ASSERT_TRUE(runs->Subscribe());
  EXPECT_TRUE(port->HasObject(portResults, ResultChild));
  EXPECT_TRUE(dummy->HasObject(run, ResultChild));
  EXPECT_EQ(ports->GetDataSet()->Collect(1).size(), 5u);  // the timestamp and the four counters
  ports->Unsubscribe();
  runs->Unsubscribe();
  EXPECT_FALSE(port->HasObject(portResults, ResultChild));
  EXPECT_FALSE(dummy->HasObject(run, ResultChild));
}

TEST_F(ResultsHandler, CookieIsWrittenForAChartedCpuAndParsedBackAtSubscribe) {
  auto* device = AddDevice({"vm-a"});
  CScriptable* port = device->GetPorts().at(0);
  auto* cpu3 = AddCpu(port, 3);
  CResultQuery* q = MakeQuery(kPort, kCpu, {port->GetObjectHandle()});
  // Building a subscription from a CPU result reads the interval from the data set that holds it,
  // so this link has to exist first.
  q->GetDataSet()->AddObject(cpu3, ResultChild);

  ResultSubscription s;
  handler.BuildResultSubscriptionFromResult(s, *cpu3);
  EXPECT_EQ(s.configClassId, kPort);
  EXPECT_EQ(s.resultClassId, kCpu);
  EXPECT_EQ(s.internalCookie, "RecordsPerPage:1,PageNumber:3,TotalPage:1,NotifyInterval:1000,");

  q->SetInternalCookie(s.internalCookie);
  // The data set gets different values, so the 3 and the 1000 found in the stored subscription can
  // come only from the cookie.
  q->GetDataSet()->SetNotifyInterval(5);
  q->GetDataSet()->SetPageNumber(9);
  ASSERT_TRUE(q->Subscribe());
  const ResultSubscription& stored = Stored(*q);
  EXPECT_EQ(stored.recordsPerPage, 1u);
  EXPECT_EQ(stored.pageNumber, 3u);
  EXPECT_EQ(stored.totalPage, 1u);
  EXPECT_EQ(stored.notifyInterval, 1000u);
  // The page went to the view through the page-information listener.
  EXPECT_EQ(q->GetDataSet()->GetPageNumber(), 3u);
  EXPECT_EQ(q->GetDataSet()->GetTotalPage(), 1u);
  EXPECT_EQ(q->GetDataSet()->GetRecordsPerPage(), 1u);
}

// The interval is 32 bits wide in the cookie, both ways; the paging fields are 16.
TEST_F(ResultsHandler, NotifyIntervalsPastSixteenBitsSurviveTheCookie) {
  auto* device = AddDevice({"vm-a"});
  CScriptable* port = device->GetPorts().at(0);
  auto* cpu3 = AddCpu(port, 3);
  CResultQuery* q = MakeQuery(kPort, kCpu, {port->GetObjectHandle()});
  // 70000 does not fit in 16 bits: cut to that width it would be written as 4464.
  q->GetDataSet()->SetNotifyInterval(70000);
  q->GetDataSet()->AddObject(cpu3, ResultChild);
  ResultSubscription s;
  handler.BuildResultSubscriptionFromResult(s, *cpu3);
  EXPECT_EQ(s.internalCookie, "RecordsPerPage:1,PageNumber:3,TotalPage:1,NotifyInterval:70000,");

  // 131072 is twice 65536, so a 16-bit read would give 0.
  q->SetInternalCookie("RecordsPerPage:1,PageNumber:3,TotalPage:1,NotifyInterval:131072,");
  ASSERT_TRUE(q->Subscribe());
  EXPECT_EQ(Stored(*q).notifyInterval, 131072u);
}

TEST_F(ResultsHandler, CookieNamesWithoutANumberChangeNothing) {
  auto* device = AddDevice({"vm-a"});
  CScriptable* port = device->GetPorts().at(0);
  for (const std::string cookie : {"PageNumber", "PageNumber:", "PageNumber:x,", "pagenumber:3,"}) {
    CResultQuery* q = MakeQuery(kPort, kCpu, {port->GetObjectHandle()}, cookie);
    // These values are the fallback: since no cookie here yields a number, the stored subscription
    // must take 7, 2 and 4 from the data set, along with the 1000 from MakeQuery. The key is
    // case-sensitive, so "pagenumber" does not match.
    q->GetDataSet()->SetPageNumber(7);
    q->GetDataSet()->SetTotalPage(2);
    q->GetDataSet()->SetRecordsPerPage(4);
    ASSERT_TRUE(q->Subscribe());
    const ResultSubscription& stored = Stored(*q);
    EXPECT_EQ(stored.pageNumber, 7u) << cookie;
    EXPECT_EQ(stored.totalPage, 2u) << cookie;
    EXPECT_EQ(stored.recordsPerPage, 4u) << cookie;
    EXPECT_EQ(stored.notifyInterval, 1000u) << cookie;
    q->Unsubscribe();
  }
}

TEST_F(ResultsHandler, PageThreeShowsOnlyTheCpusWithThreeInTheLowSixteenBits) {
  auto* device = AddDevice({"vm-a"});
  CScriptable* port = device->GetPorts().at(0);
  auto* cpu3 = AddCpu(port, 3);
  AddCpu(port, 4);
  // 0x10003 has 3 in its low sixteen bits and so shares page 3 with id 3, while 0x30000 has 0
  // there and stays off although its upper half is 3.
  auto* high3 = AddCpu(port, 0x10003);
  AddCpu(port, 0x30000);
  CResultQuery* q = MakeQuery(kPort, kCpu, {port->GetObjectHandle()},
                              "RecordsPerPage:1,PageNumber:3,TotalPage:1,NotifyInterval:1000,");
  ASSERT_TRUE(q->Subscribe());
  EXPECT_EQ(q->GetResults(), ScriptableVec({cpu3, high3}));
  // Charting agrees: only those two make rows (CpuId and six counters each).
  EXPECT_EQ(q->GetDataSet()->Collect(1).size(), 14u);
  // A CPU that appears later is shown when it is on the page.
  auto* late = AddCpu(port, 0x20003);
  AddCpu(port, 5);
  // The results are compared after another Collect; id 0x20003 also has 3 in its low half and
  // joins the page, 5 does not.
  q->GetDataSet()->Collect(2);
  EXPECT_EQ(q->GetResults(), ScriptableVec({cpu3, high3, late}));
  q->Unsubscribe();
  EXPECT_TRUE(q->GetDataSet()->GetObjects(kCpu, ResultChild).empty());
}

// What a view's subscription hears from the handler, as the view's listeners would.
struct ViewListeners {
  // One inner list per call, so the outer size counts the calls and the inner order is the order
  // of delivery. Handles are stored because they can be compared without touching the result
  // object.
  std::vector<std::vector<StcHandle>> added, removed;
  int relationChanges = 0;
  void Added(const ResultSubscription&, const ScriptableVec& results) {
    added.emplace_back();
    for (CScriptable* r : results) added.back().push_back(r->GetObjectHandle());
  }
  void Removed(const ResultSubscription&, const std::vector<StcHandle>& handles) {
    removed.push_back(handles);
  }
  void RelationChanged(CScriptable*, ::kel::framework::RelationType, CScriptable*, bool) {
    ++relationChanges;
  }
};

// Ending a view of VMware results tells it every result it may have shown under the port, paged or not,
// and no longer tells it of the port's changes.
TEST_F(ResultsHandler, EndingAVmwareViewRemovesItsResultsAndItsRelationListener) {
  auto* device = AddDevice({"vm-a"});
  CScriptable* port = device->GetPorts().at(0);
  const StcHandle cpu3 = AddCpu(port, 3)->GetObjectHandle();
  const StcHandle cpu4 = AddCpu(port, 4)->GetObjectHandle();
  // The listeners hold this object's address, so it must outlive the subscription, which ends
  // below with Unsubscribe.
  ViewListeners view;
  ResultSubscription s;
  s.configClassId = kPort;
  s.resultClassId = kCpu;
  s.configHandles = {port->GetObjectHandle()};
  s.internalCookie = "RecordsPerPage:1,PageNumber:3,TotalPage:1,NotifyInterval:1000,";
  s.resultsAdded = ::kel::framework::ResultsAddedListener(&view, &ViewListeners::Added);
  s.resultsRemoved = ::kel::framework::ResultsRemovedListener(&view, &ViewListeners::Removed);
  s.relationChanged = ::kel::framework::ResultRelationChangeListener(&view, &ViewListeners::RelationChanged);
  const uint32_t id = CResultModule::Instance().Subscribe(s);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(view.added, std::vector<std::vector<StcHandle>>{{cpu3}});
  // Id 5 is off the page, so the view hears of a changed relation but gets no added result, as the
  // last check confirms.
  const StcHandle cpu5 = AddCpu(port, 5)->GetObjectHandle();
  EXPECT_GT(view.relationChanges, 0);

  ASSERT_TRUE(CResultModule::Instance().Unsubscribe(id));
  // Removal ignores the page: CPUs 4 and 5 are named although they were never reported as added. A
  // view must therefore accept handles it does not know.
  EXPECT_EQ(view.removed, (std::vector<std::vector<StcHandle>>{{cpu3, cpu4, cpu5}}));
  // Reset after Unsubscribe, since changes up to then have raised the count; what follows must
  // leave it at zero.
  view.relationChanges = 0;
  AddCpu(port, 6);
  EXPECT_EQ(view.relationChanges, 0);
  EXPECT_EQ(view.added.size(), 1u);
}

TEST_F(ResultsHandler, ChartingAndSeriesNamesOfCpuResults) {
  auto* device = AddDevice({"vm-a"});
  CScriptable* port = device->GetPorts().at(0);
  auto* onPort = AddCpu(port, 2);
  onPort->SetName("vm-a (VMware CPU: 2)");
  CScriptable* session = CScriptableCreator::Create(kSession, device);
  // Same id as the first CPU but under a session, so its refusal below comes from where it sits,
  // not from its page.
  auto* offPort = AddCpu(session, 2);
  CResultQuery* q = MakeQuery(kPort, kCpu, {port->GetObjectHandle()});
  ASSERT_TRUE(q->Subscribe());
  const ResultType type(kPort, kCpu);
  // Without a cookie the first CPU charted on a covered port sets the page.
  EXPECT_TRUE(handler.IsOkToChart(type, *onPort, *q));
  EXPECT_EQ(Stored(*q).internalCookie, "RecordsPerPage:1,PageNumber:2,TotalPage:1,NotifyInterval:1000,");
  EXPECT_FALSE(handler.IsOkToChart(type, *offPort, *q));
  EXPECT_FALSE(handler.IsOkToChart(type, *AddCpu(port, 5), *q));

  // The series name is the result's own name, a dot and the display name of the property. The CPU
  // under the session and the port results give an empty name.
  EXPECT_EQ(
      handler.BuildChartSeriesName(type, *onPort, CExternalDeviceVmwareCpuResults::PROP_AVG_CPU_MHZ_USAGE),
      "vm-a (VMware CPU: 2).CPU MHz Usage");
  EXPECT_EQ(
      handler.BuildChartSeriesName(type, *offPort, CExternalDeviceVmwareCpuResults::PROP_AVG_CPU_MHZ_USAGE),
      "");
  auto* portResults = CScriptableCreator::CreateT<CExternalDevicePortResults>(port);
  EXPECT_EQ(handler.BuildChartSeriesName(ResultType(kPort, CExternalDevicePortResults::CLASS_ID),
                                         *portResults, CExternalDevicePortResults::PROP_TOTAL_TX_COUNT),
            "");
}

TEST_F(ResultsHandler, ACpuResultOutsideAnyDataSetCannotBeCharted) {
  auto* device = AddDevice({"vm-a"});
  auto* cpu = AddCpu(device->GetPorts().at(0), 1);
  ResultSubscription s;
  try {
    handler.BuildResultSubscriptionFromResult(s, *cpu);
    FAIL() << "no error";
  } catch (const ::kel::framework::CKelLogicError& e) {
    const std::string text = e.what();
    const std::string head =
        "Assertion Failed: External Device Result does not have a parent data set Expression: dataSet != "
        "NULL "
        "File: ";
    // rfind with position 0 is a starts-with test. The rest of the text holds a path and line
    // number that depend on the build, so just the file name and the word before the number are
    // matched.
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    EXPECT_NE(text.find("ConfiguratorResultsHandler.cpp Line: "), std::string::npos) << text;
  }
  // Port results need no data set.
  ResultSubscription p;
  auto* portResults = CScriptableCreator::CreateT<CExternalDevicePortResults>(device->GetPorts().at(0));
  EXPECT_NO_THROW(handler.BuildResultSubscriptionFromResult(p, *portResults));
}

}  // namespace
}  // namespace configurator
}  // namespace kel
