#pragma once
// What a result view asks of the result framework: a result type (configuration class, result class), the
// configuration objects it covers, paging, and the four listeners through which a handler answers. Plain
// values; copies are cheap. The listeners are called under the task hold, on the thread that drives the
// handler.
#include <cstdint>
#include <string>
#include <vector>

#include "kelhost/Delegate.h"
#include "kelhost/ModelTypes.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

// A (configuration class, result class) pair: results of that class held by objects of that class.
struct ResultType {
  ClassId configClassId = NULL_CLASS_ID;
  ClassId resultClassId = NULL_CLASS_ID;

  ResultType() = default;
  ResultType(ClassId config, ClassId result) : configClassId(config), resultClassId(result) {}
  friend bool operator==(const ResultType& a, const ResultType& b) {
    return a.configClassId == b.configClassId && a.resultClassId == b.resultClassId;
  }
  friend bool operator!=(const ResultType& a, const ResultType& b) { return !(a == b); }
};
using ResultTypeVector = std::vector<ResultType>;

// Class ids from the top of the object model (the project) down to a configuration class.
using DataModelPath = std::vector<ClassId>;

// A one-off request for results (no subscription).
struct ResultSpec {
  ResultType type;
  std::vector<StcHandle> configHandles;
};

struct ResultSubscription;

// (subscription, the results it now shows under one result parent)
using ResultsAddedListener = Delegate<void(const ResultSubscription&, const ScriptableVec&)>;
// (subscription, handles of results it no longer shows)
using ResultsRemovedListener = Delegate<void(const ResultSubscription&, const std::vector<StcHandle>&)>;
// Registered on the result parents: told of their relation changes (a result child added or removed).
using ResultRelationChangeListener = RelationChangeDelegate;
// (page number, total page, records per page) the handler settled on.
using PageInfoListener = Delegate<void(uint16_t, uint16_t, uint16_t)>;

struct ResultSubscription {
  ClassId configClassId = NULL_CLASS_ID;
  ClassId resultClassId = NULL_CLASS_ID;
  // The configuration objects covered: an object is covered when it or one of its ancestors is listed.
  // Empty covers every object of the configuration class in the active project.
  std::vector<StcHandle> configHandles;
  std::string resultOptions;
  uint32_t notifyInterval = 0;  // milliseconds
  std::string internalCookie;   // the handler's own paging text
  uint16_t pageNumber = 0;
  uint16_t totalPage = 0;
  uint16_t recordsPerPage = 0;
  StcHandle queryHandle = NULL_STCHANDLE;  // the CResultQuery it came from

  ResultsAddedListener resultsAdded;
  ResultsRemovedListener resultsRemoved;
  ResultRelationChangeListener relationChanged;
  PageInfoListener pageInfo;

  ResultType GetResultType() const { return ResultType(configClassId, resultClassId); }
};

}  // namespace framework
}  // namespace kel
