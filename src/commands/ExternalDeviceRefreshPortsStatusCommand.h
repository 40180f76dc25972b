#pragma once
// Refreshes the status of the listed external-device ports. Made by the host's sequencer and run on a command
// task under the task hold.
#include <cstdint>

#include "frame/MetaRegistrar.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

class CExternalDeviceRefreshPortsStatusCommand : public ::kel::framework::CCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31020000;
  static constexpr ::kel::framework::PropId PROP_HANDLE_LIST = 0x31020004;
  static constexpr ::kel::framework::PropId PROP_WAIT_TIME = 0x31020005;

  CExternalDeviceRefreshPortsStatusCommand() = default;
  ~CExternalDeviceRefreshPortsStatusCommand() override = default;

  ::kel::framework::CollectionProperty<uint32_t>& GetHandleList() {
    return GetCollection<uint32_t>(PROP_HANDLE_LIST);
  }
  const ::kel::framework::CollectionProperty<uint32_t>& GetHandleList() const {
    return GetCollection<uint32_t>(PROP_HANDLE_LIST);
  }
  const ::kel::framework::CollectionProperty<uint32_t>& GetConstHandleList() const {
    return GetCollection<uint32_t>(PROP_HANDLE_LIST);
  }
  void SetWaitTime(uint32_t value) { Set(PROP_WAIT_TIME, value); }
  uint32_t GetWaitTime() const { return Get<uint32_t>(PROP_WAIT_TIME); }
};

}  // namespace configurator
}  // namespace kel
