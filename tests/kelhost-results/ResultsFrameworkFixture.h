#pragma once
// A counter result class, a handler that serves it under ports the way a plug-in handler does (through
// CResultHelper), and a project with two devices of two ports each, every port holding one counter.
// The test holds the task hold throughout, as every caller of the model does.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "TestClasses.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/ResultHandler.h"
#include "kelhost/ResultHelper.h"
#include "kelhost/ResultModule.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/TaskManager.h"

namespace results_test {

using namespace kel::framework;
using kel::core::CExternalDevice;
using kel::core::CExternalDevicePort;

class CTestCounter : public CResult {
 public:
  static constexpr ClassId CLASS_ID = 0x7F101000;
  static constexpr PropId PROP_COUNT = 0x7F101001;  // u64, shown by default
  static constexpr PropId PROP_LABEL = 0x7F101002;  // string
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override { return GetMetaClassStatic(); }
};

class CTestLocator : public CDefaultResultLocator {
 public:
  void GetDataModelPaths(const ResultType& type, std::vector<DataModelPath>& paths) const override;
};

// Attaches each covered port's counters as result children and detaches them when no subscription
// covers the port any more.
class CTestHandler : public CResultHandler {
 public:
  std::string GetName() const override { return "CTestHandler"; }
  ResultTypeVector GetResultTypeVector() const override {
    return {ResultType(CExternalDevicePort::CLASS_ID, CTestCounter::CLASS_ID)};
  }
  using CResultHandler::HandleSubscribe;
  void HandleSubscribe(const ResultSubscription& s, uint32_t id) override { m_current[id] = s; }
  void HandleUnsubscribe(uint32_t id) override;
  using CResultHandler::UpdateSubscription;
  void UpdateSubscription() override;

  int updates = 0;

 private:
  CTestLocator m_locator;
  std::map<uint32_t, ResultSubscription> m_current;
  std::vector<ResultSubscription> m_removed;
};

class ResultsFrameworkTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  CExternalDevicePort* Port(std::size_t device, std::size_t port) const;
  CTestCounter* Counter(std::size_t device, std::size_t port) const;
  // A data set with one query of the counters of `covered` (empty: every port).
  CResultQuery* MakeQuery(const std::vector<StcHandle>& covered);

  CTaskHold hold;
  CTestHandler handler;
  CScriptable* project = nullptr;
  std::vector<CExternalDevice*> devices;
  std::vector<StcHandle> dataSets;
};

}  // namespace results_test
