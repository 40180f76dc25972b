// The host's result framework driven as a result view drives it: handler registration and routing, the
// default locator's walk, subscriptions through queries and data sets, collection into rows (also on the
// collecting thread), and the base behaviours of a handler.
#include <atomic>
#include <chrono>
#include <thread>

#include "ResultsFrameworkFixture.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/ResultDataSet.h"
#include "kelhost/ResultQuery.h"
#include "kelhost/WaitCommand.h"
#include "support/Wait.h"

namespace results_test {
namespace {

// Keeps the order of the objects, so comparing two handle lists also checks their order.
std::vector<StcHandle> Handles(const ScriptableVec& objs) {
  std::vector<StcHandle> out;
  for (CScriptable* o : objs) out.push_back(o->GetObjectHandle());
  return out;
}

TEST_F(ResultsFrameworkTest, ModuleRoutesByResultTypeAndForgetsAnUnregisteredHandler) {
  CResultModule& module = CResultModule::Instance();
  // Taken after SetUp, so the fixture's handler is already counted; that is why the last count is
  // before - 1.
  const std::size_t before = module.GetResultHandlers().size();
  module.RegisterResultHandler(&handler, false);  // again: ignored
  EXPECT_EQ(module.GetResultHandlers().size(), before);
  EXPECT_EQ(module.FindResultHandler(ResultType(CExternalDevicePort::CLASS_ID, CTestCounter::CLASS_ID)),
            &handler);
  // Routing needs both ids to match: the same counter class under a device instead of a port finds
  // no handler.
  EXPECT_EQ(module.FindResultHandler(ResultType(CExternalDevice::CLASS_ID, CTestCounter::CLASS_ID)), nullptr);

  ResultSubscription unknown;
  unknown.configClassId = CExternalDevice::CLASS_ID;
  unknown.resultClassId = CTestCounter::CLASS_ID;
  // Zero is the answer when no handler serves the type.
  EXPECT_EQ(module.Subscribe(unknown), 0u);

  CResultQuery* q = MakeQuery({});
  ASSERT_TRUE(q->Subscribe());
  EXPECT_EQ(module.GetSubscriptionHandler(q->GetSubscriptionId()), &handler);
  EXPECT_TRUE(module.UnregisterResultHandler(&handler));
  EXPECT_FALSE(module.UnregisterResultHandler(&handler));
  // Removing the handler also ends the routing of the id it had been serving, though the query was
  // never unsubscribed.
  EXPECT_EQ(module.GetSubscriptionHandler(q->GetSubscriptionId()), nullptr);
  EXPECT_EQ(module.GetResultHandlers().size(), before - 1);
  EXPECT_THROW(module.RegisterResultHandler(nullptr, false), CKelLogicError);
}

TEST_F(ResultsFrameworkTest, DefaultLocatorWalksFromTheProjectAndKeepsTheCoveredObjects) {
  CTestLocator locator;
  // An empty covered list means every port. The third case overlaps, a port plus the whole
  // project, and still expects four parents with none repeated.
  const struct {
    std::vector<StcHandle> covered;
    std::vector<CScriptable*> parents;
  } cases[] = {
      {{}, {Port(0, 0), Port(0, 1), Port(1, 0), Port(1, 1)}},
      {{devices[1]->GetObjectHandle()}, {Port(1, 0), Port(1, 1)}},  // a device covers its ports
      {{Port(0, 1)->GetObjectHandle(), project->GetObjectHandle()},
       {Port(0, 0), Port(0, 1), Port(1, 0), Port(1, 1)}},
      {{Counter(0, 0)->GetObjectHandle()}, {}},  // nothing below a result
  };
  for (const auto& c : cases) {
    ResultSubscription s;
    s.configClassId = CExternalDevicePort::CLASS_ID;
    s.resultClassId = CTestCounter::CLASS_ID;
    s.configHandles = c.covered;
    ScriptableVec parents;
    locator.GetResultParents(s, parents);
    // Vector equality checks order too: device by device, and by port within each.
    EXPECT_EQ(parents, c.parents);
  }
  // The base locator knows no paths.
  ResultSubscription s;
  s.resultClassId = CTestCounter::CLASS_ID;
  ScriptableVec parents;
  CDefaultResultLocator().GetResultParents(s, parents);
  EXPECT_TRUE(parents.empty());
}

// Follows the row count through the life of a query: results shown times properties shown, as
// either number changes.
TEST_F(ResultsFrameworkTest, QueryCollectsRowsOfItsResultsUntilItUnsubscribes) {
  CResultQuery* q = MakeQuery({devices[0]->GetObjectHandle()});
  ASSERT_TRUE(q->Subscribe());
  CResultDataSet* ds = q->GetDataSet();
  EXPECT_EQ(Handles(ds->GetObjects(CTestCounter::CLASS_ID, ResultChild)),
            Handles({Counter(0, 0), Counter(0, 1)}));
  EXPECT_TRUE(Port(0, 0)->HasObject(Counter(0, 0), ResultChild));
  EXPECT_FALSE(Port(1, 0)->HasObject(Counter(1, 0), ResultChild));

  Counter(0, 1)->Set(CTestCounter::PROP_COUNT, uint64_t{42});
  std::vector<ResultRow> heard;
  // Appends instead of replacing, so heard would reveal a second delivery of the same collection.
  struct Sink {
    std::vector<ResultRow>* out;
    void On(const std::vector<ResultRow>& rows) { out->insert(out->end(), rows.begin(), rows.end()); }
  } sink{&heard};
  ds->SetRowListener(MakeDelegate(&sink, &Sink::On));
  const std::vector<ResultRow> rows = ds->Collect(1234);
  ASSERT_EQ(rows.size(), 2u);  // only the property shown by default
  EXPECT_EQ(heard.size(), 2u);
  // Index 1 is the second port's counter, the one set to 42; the time is the argument given to
  // Collect.
  EXPECT_EQ(rows[1].timeMs, 1234);
  EXPECT_EQ(rows[1].object, Counter(0, 1)->GetObjectHandle());
  EXPECT_EQ(rows[1].parent, Port(0, 1)->GetObjectHandle());
  EXPECT_EQ(rows[1].resultClass, "TestCounter");
  EXPECT_EQ(rows[1].property, "Count");
  EXPECT_EQ(rows[1].value, "42");
  EXPECT_EQ(rows[1].seriesName, "");  // the base handler names no series
  EXPECT_EQ(rows[1].query, q->GetObjectHandle());

  q->SetPropertyIds({CTestCounter::PROP_LABEL, CTestCounter::PROP_COUNT});
  // Two counters with two properties each make 4 rows.
  EXPECT_EQ(ds->Collect(1).size(), 4u);

  // A result that appears later under a covered port is shown from the next collection on.
  CScriptable* late = CScriptableCreator::Create(CTestCounter::CLASS_ID, Port(0, 0));
  // Creating the counter only makes it the port's child; this result link is what brings it into
  // the query.
  Port(0, 0)->AddObject(late, ResultChild);
  EXPECT_TRUE(q->NeedsRefresh());
  // Three counters with two properties each.
  EXPECT_EQ(ds->Collect(2).size(), 6u);
  EXPECT_TRUE(ds->HasObject(late, ResultChild));

  // A deleted result drops out; so does everything once the query ends.
  late->MarkDelete();
  // Back to two counters, so 2 x 2 rows.
  EXPECT_EQ(ds->Collect(3).size(), 4u);
  q->Unsubscribe();
  EXPECT_FALSE(q->IsSubscribed());
  EXPECT_TRUE(ds->GetObjects(NULL_CLASS_ID, ResultChild).empty());
  EXPECT_FALSE(Port(0, 0)->HasObject(Counter(0, 0), ResultChild));
  EXPECT_TRUE(ds->Collect(4).empty());
  // The ports no longer tell the query of new results.
  Port(0, 1)->AddObject(CScriptableCreator::Create(CTestCounter::CLASS_ID, Port(0, 1)), ResultChild);
  // Checked after adding a counter to a port that had been covered, which raised the flag while
  // the query was subscribed.
  EXPECT_FALSE(q->NeedsRefresh());
}

TEST_F(ResultsFrameworkTest, EndingOneViewLeavesTheResultsAnotherViewStillShows) {
  CResultQuery* wide = MakeQuery({});
  CResultQuery* narrow = MakeQuery({Port(1, 1)->GetObjectHandle()});
  ASSERT_TRUE(wide->Subscribe());
  ASSERT_TRUE(narrow->Subscribe());
  EXPECT_EQ(narrow->GetResults(), ScriptableVec({Counter(1, 1)}));
  // The ended view covered all four ports and the remaining one covers port (1, 1), so just that
  // port keeps its link.
  wide->Unsubscribe();
  EXPECT_TRUE(Port(1, 1)->HasObject(Counter(1, 1), ResultChild));
  EXPECT_FALSE(Port(0, 0)->HasObject(Counter(0, 0), ResultChild));
  EXPECT_EQ(narrow->GetDataSet()->Collect(1).size(), 1u);
  EXPECT_TRUE(wide->GetDataSet()->Collect(1).empty());
  // Deleting the data set ends its query too.
  const int updates = handler.updates;
  narrow->GetDataSet()->MarkDelete();
  // The handler's update counter shows that deleting the data set reached the handler, without an
  // explicit Unsubscribe.
  EXPECT_GT(handler.updates, updates);
  EXPECT_FALSE(Port(1, 1)->HasObject(Counter(1, 1), ResultChild));
}

TEST_F(ResultsFrameworkTest, CollectingThreadTakesTheHoldForEachCollection) {
  CResultQuery* q = MakeQuery({Port(0, 0)->GetObjectHandle()});
  ASSERT_TRUE(q->Subscribe());
  CResultDataSet* ds = q->GetDataSet();
  ds->SetNotifyInterval(10);
  struct Sink {
    int collections = 0;
    bool heldEveryTime = true;
    // Runs on the collecting thread. The plain fields need no atomics as long as both threads
    // touch them only under the hold, which heldEveryTime checks for this side.
    void On(const std::vector<ResultRow>&) {
      ++collections;
      heldEveryTime = heldEveryTime && CTaskManager::Instance().IsHeldByCurrentThread();
    }
  } sink;
  ds->SetRowListener(MakeDelegate(&sink, &Sink::On));
  ds->StartCollecting();
  EXPECT_TRUE(ds->IsCollecting());
  // The collector can only run while this thread lets go of the hold.
  const bool collected =
      edc_test_support::WaitUntil([&] { return sink.collections >= 3; }, edc_test_support::kWaitLimit,
                                  [] {
                                    CCtmReverseLock release;
                                    edc_test_support::PauseBriefly();
                                  });
  ds->StopCollecting();
  EXPECT_TRUE(collected);
  EXPECT_GE(sink.collections, 3);
  EXPECT_TRUE(sink.heldEveryTime);
  // Read after StopCollecting. The block below then gives up the hold for 50 ms, several times the
  // interval of 10, so a collector still running would have the chance to raise the count.
  const int stopped = sink.collections;
  {
    CCtmReverseLock release;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(sink.collections, stopped);
  EXPECT_FALSE(ds->IsCollecting());
}

TEST_F(ResultsFrameworkTest, RelationChangeDelegatesHearAddsAndRemovesUntilUnregistered) {
  struct Ear {
    std::vector<std::pair<RelationType, bool>> heard;
    void On(CScriptable*, RelationType rel, CScriptable*, bool added) { heard.emplace_back(rel, added); }
  } ear;
  const RelationChangeDelegate d = MakeDelegate(&ear, &Ear::On);
  CExternalDevicePort* port = Port(0, 0);
  port->RegisterRelationChangeDelegate(d);
  // Were it registered twice, the add and the remove would be heard as four events instead of two.
  port->RegisterRelationChangeDelegate(d);  // once only
  port->AddObject(Counter(0, 0), ResultChild);
  port->RemoveObject(Counter(0, 0), ResultChild);
  port->UnregisterRelationChangeDelegate(d);
  // Made after unregistering, so it must not add a third entry.
  port->AddObject(Counter(0, 0), ResultChild);
  ASSERT_EQ(ear.heard.size(), 2u);
  EXPECT_EQ(ear.heard[0], std::make_pair(ResultChild, true));
  EXPECT_EQ(ear.heard[1], std::make_pair(ResultChild, false));
}

TEST_F(ResultsFrameworkTest, HandlerBaseBehaviours) {
  CResultHandler base;
  EXPECT_EQ(base.GetName(), "CResultHandler");
  EXPECT_TRUE(base.GetResultTypeVector().empty());

  ResultSubscription s;
  // The config side is derived from the counter's parent: the port's class and the port's handle.
  base.BuildResultSubscriptionFromResult(s, *Counter(1, 0));
  EXPECT_EQ(s.resultClassId, CTestCounter::CLASS_ID);
  EXPECT_EQ(s.configClassId, CExternalDevicePort::CLASS_ID);
  EXPECT_EQ(s.configHandles, std::vector<StcHandle>({Port(1, 0)->GetObjectHandle()}));

  CResultQuery* q = MakeQuery({});
  const ResultType type(CExternalDevicePort::CLASS_ID, CTestCounter::CLASS_ID);
  EXPECT_FALSE(base.IsOkToChart(type, *Counter(0, 0), *q));  // not subscribed
  ASSERT_TRUE(q->Subscribe());
  EXPECT_TRUE(base.IsOkToChart(type, *Counter(0, 0), *q));
  // A port is not among the query's results, so it is refused even while the query is subscribed.
  EXPECT_FALSE(base.IsOkToChart(type, *Port(0, 0), *q));
  EXPECT_EQ(base.BuildChartSeriesName(type, *Counter(0, 0), CTestCounter::PROP_COUNT), "");

  ScriptableVec ports;
  // Device 1 already yields both its ports, so naming port (1, 0) again must not repeat it, and
  // the handle 0 adds nothing.
  base.GetPortsFromContainers({devices[1]->GetObjectHandle(), Port(1, 0)->GetObjectHandle(), 0}, ports);
  EXPECT_EQ(ports, ScriptableVec({Port(1, 0), Port(1, 1)}));

  // Clearing resets the served results held below the object, here those of the subscribed ports.
  handler.ClearResults(devices[0]->GetObjectHandle());
  // The query covers every port, so what limits the reset is the object passed in: device 0 falls
  // to the default 0 while device 1 keeps 7.
  EXPECT_EQ(Counter(0, 0)->Get<uint64_t>(CTestCounter::PROP_COUNT), 0u);
  EXPECT_EQ(Counter(1, 0)->Get<uint64_t>(CTestCounter::PROP_COUNT), 7u);
}

TEST_F(ResultsFrameworkTest, WaitCommandLetsOtherThreadsHaveTheHold) {
  std::atomic<bool> waiting{false}, tookItDuringTheWait{false};
  auto* wait = ConvertToType<CWaitCommand>(CScriptableCreator::Create(CWaitCommand::CLASS_ID));
  ASSERT_NE(wait, nullptr);
  wait->SetWaitTime(1);
  // Starts while the fixture has the hold, so its CTaskHold can succeed only once the main thread
  // lets go.
  std::thread other([&] {
    while (!waiting) std::this_thread::yield();
    CTaskHold h;
    // Had Execute kept the hold, this thread would get it only in the block below, after waiting
    // was set back to false, and would record false.
    tookItDuringTheWait = waiting.load();
  });
  waiting = true;
  EXPECT_TRUE(wait->Execute());
  waiting = false;
  {
    // Join with the hold released: the other thread may still be blocked on it, and the two would
    // wait for each other forever.
    CCtmReverseLock release;
    other.join();
  }
  EXPECT_TRUE(tookItDuringTheWait);
  EXPECT_EQ(wait->GetStatus(), "Waited 1 s");
  wait->MarkDelete();
}

}  // namespace
}  // namespace results_test
