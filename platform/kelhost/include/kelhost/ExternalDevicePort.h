#pragma once
// core.ExternalDevicePort (0x1005000): a port of an external device, its child. The port's name is the
// object name; its status is a text; m_isValid is cleared for ports the Device Vantor rejected.
#include <string>

#include "kelhost/Scriptable.h"

namespace kel {
namespace core {

class CExternalDevice;

class CExternalDevicePort : public framework::CScriptable {
 public:
  static constexpr framework::ClassId CLASS_ID = 0x1005000;
  static constexpr framework::PropId PROP_PORT_STATUS = 0x1005001;  // string

  static const framework::CMetaClass& GetMetaClassStatic();
  const framework::CMetaClass& GetMetaClass() const override;

  void SetPortStatus(const std::string& status) { Set(PROP_PORT_STATUS, status); }
  std::string GetPortStatus() const { return Get<std::string>(PROP_PORT_STATUS); }
  CExternalDevice* GetDevice() const;

  bool m_isValid = true;
};

}  // namespace core
}  // namespace kel
