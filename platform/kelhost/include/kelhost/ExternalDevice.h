#pragma once
// core.ExternalDevice (0x1004000): a device under test. It is a Messenger (its end of the connection to the
// Device Vantor); the messenger's host name follows the HostName property. Its ports are its
// core.ExternalDevicePort children, kept in step by SetPortsInfo. Under the task hold.
#include <string>
#include <vector>

#include "kelhost/HostAddress.h"
#include "kelhost/Messenger.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace core {

using framework::ClassId;
using framework::PropId;

class CExternalDevicePort;

class CExternalDevice : public framework::CScriptable, public framework::Messenger {
 public:
  static constexpr ClassId CLASS_ID = 0x1004000;
  static constexpr PropId PROP_DEVICE_TYPE = 0x01004001;          // string
  static constexpr PropId PROP_HOST_NAME = 0x01004002;            // string, the device's address
  static constexpr PropId PROP_ENABLE_PRIVILEGE = 0x01004004;     // bool
  static constexpr PropId PROP_PRIVILEGED_PASSWORD = 0x01004005;  // string
  static constexpr PropId PROP_PORT_LIST = 0x01004006;            // string collection: the port names

  static const framework::CMetaClass& GetMetaClassStatic();
  const framework::CMetaClass& GetMetaClass() const override;

  std::string GetDeviceType() const { return Get<std::string>(PROP_DEVICE_TYPE); }
  void SetDeviceType(const std::string& v) { Set(PROP_DEVICE_TYPE, v); }
  CHostAddress GetHostName() const { return CHostAddress(Get<std::string>(PROP_HOST_NAME)); }
  void SetHostName(const std::string& v) { Set(PROP_HOST_NAME, v); }
  bool GetEnablePrivilege() const { return Get<bool>(PROP_ENABLE_PRIVILEGE); }
  void SetEnablePrivilege(bool v) { Set(PROP_ENABLE_PRIVILEGE, v); }
  std::string GetPrivilegedPassword() const { return Get<std::string>(PROP_PRIVILEGED_PASSWORD); }
  void SetPrivilegedPassword(const std::string& v) { Set(PROP_PRIVILEGED_PASSWORD, v); }

  // Keeps the port children in step with the names: adds missing ports (named so), deletes ports no longer
  // listed, sets each listed port's status to the status at the same index (when the list has one), and
  // stores the names in PortList. A name listed twice counts once.
  void SetPortsInfo(const std::vector<std::string>& names, const std::vector<std::string>& statuses);
  std::vector<CExternalDevicePort*> GetPorts() const;

  bool OnInit() override;
  // Keeps the messenger's host name in step; classes overriding this call the base.
  void OnPropertyModified(framework::Property& prop) override;
};

}  // namespace core
}  // namespace kel
