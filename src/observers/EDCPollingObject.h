#pragma once
// An external device's observer of the custom-polling subscription; fills the session's custom-polling
// result. The host creates one with every device and owns it; used under the task hold, and its
// notification handler runs on the RPC dispatcher thread, which holds the task hold while it runs.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/Delegate.h"
#include "observers/EDCObjectObserver.h"

namespace kel {
namespace configurator {

class EDC_API CEDCPollingObject : public CEDCObjectObserver {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x3101A000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x3101A001;

  CEDCPollingObject();
  ~CEDCPollingObject() override = default;

  // Stops a running subscription first; a refused stop refuses the deletion.
  bool OnMarkDelete() override;
  // The base registration, then watches the session's started state.
  bool Register(uint32_t sessionHandle, lynrpc::Message& request, const std::string& name,
                std::string& error) override;

  // The session's EDC_SESSION_STATE delegate: a closed session ends the polling.
  void OnSessionStateModified();
  // One notification of the subscription; status and context are not used.
  void OnNotifyMsg(uint16_t status, lynrpc::Message* notification, void* context);

  // The recorded test case being polled; named in the warnings.
  void SetTestCaseFile(const std::string& file) { m_testCaseFile = file; }
  const std::string& GetTestCaseFile() const { return m_testCaseFile; }

 private:
  // Runs a custom-polling stop command for this object's session to its end on the calling thread.
  void RunStopCommand();

  std::string m_testCaseFile;
  ::kel::framework::Delegate<void()> m_sessionStateDelegate;
};

}  // namespace configurator
}  // namespace kel
