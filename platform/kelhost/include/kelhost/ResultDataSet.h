#pragma once
// framework.ResultDataSet (0x9000): what a result view shows. Its parent-child children are CResultQuery
// objects; the results they show are its result children. Collect reads, for every subscribed query,
// the shown properties of the results its handler lets it chart and hands them as rows to the row
// listener. StartCollecting does that at each notify interval on a timer thread of its own, which takes
// the task hold for each collection and releases it in between. Under the task hold.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kelhost/Delegate.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

class CResultCollector;
class CResultQuery;

// One collected value.
struct ResultRow {
  int64_t timeMs = 0;  // ms since the epoch (UTC) of the collection
  StcHandle object = NULL_STCHANDLE;
  std::string objectName;
  StcHandle parent = NULL_STCHANDLE;  // the result's owner
  ClassId resultClassId = NULL_CLASS_ID;
  std::string resultClass;  // meta-class name
  PropId propertyId = 0;
  std::string property;    // property name
  std::string value;       // the value as text
  std::string seriesName;  // the handler's name for the series; empty when it gives none
  StcHandle query = NULL_STCHANDLE;
};
using ResultRowListener = Delegate<void(const std::vector<ResultRow>&)>;

class CResultDataSet : public CScriptable {
 public:
  static constexpr ClassId CLASS_ID = 0x9000;
  static constexpr PropId PROP_NOTIFY_INTERVAL = 0x9001;   // u32, ms
  static constexpr PropId PROP_PAGE_NUMBER = 0x9002;       // u16
  static constexpr PropId PROP_RECORDS_PER_PAGE = 0x9003;  // u16
  static constexpr PropId PROP_TOTAL_PAGE = 0x9004;        // u16

  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override;
  CResultDataSet();
  ~CResultDataSet() override;

  uint32_t GetNotifyInterval() const { return Get<uint32_t>(PROP_NOTIFY_INTERVAL); }
  void SetNotifyInterval(uint32_t ms) { Set(PROP_NOTIFY_INTERVAL, ms); }
  uint16_t GetPageNumber() const { return Get<uint16_t>(PROP_PAGE_NUMBER); }
  void SetPageNumber(uint16_t page) { Set(PROP_PAGE_NUMBER, page); }
  uint16_t GetRecordsPerPage() const { return Get<uint16_t>(PROP_RECORDS_PER_PAGE); }
  void SetRecordsPerPage(uint16_t records) { Set(PROP_RECORDS_PER_PAGE, records); }
  uint16_t GetTotalPage() const { return Get<uint16_t>(PROP_TOTAL_PAGE); }
  void SetTotalPage(uint16_t pages) { Set(PROP_TOTAL_PAGE, pages); }

  std::vector<CResultQuery*> GetQueries() const;

  // Where rows go; an empty delegate drops them.
  void SetRowListener(const ResultRowListener& listener) { m_listener = listener; }
  // One collection at `timeMs` (now when negative): returns the rows, after handing them to the listener.
  std::vector<ResultRow> Collect(int64_t timeMs = -1);
  // Collects every notify interval (at least 10 ms) until stopped or deleted. Starting again restarts.
  void StartCollecting();
  // Stops the timer and waits for it; releases the caller's task hold while it waits.
  void StopCollecting();
  bool IsCollecting() const { return m_collector != nullptr; }

  bool OnMarkDelete() override;

 private:
  ResultRowListener m_listener;
  std::unique_ptr<CResultCollector> m_collector;
};

}  // namespace framework
}  // namespace kel
