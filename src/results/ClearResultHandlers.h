#pragma once
// The two clear-results callbacks PluginRegister hands to the host's CClearResultHandlerRegistry: one resets
// the results under the ports below an object, the other the custom, polling and run-config results below
// it. Static operations only, no instances; called by the host under the task hold.
#include <cstdint>
#include <vector>

namespace kel {
namespace configurator {

class CEdcPortClearResultsHandler {
 public:
  // Clears every result child of every ExternalDevicePort below the object of `handle`. A handle that no
  // object has does nothing.
  static void ClearResults(uint32_t handle);
  // Ignores the list and clears below the current project.
  static void ClearHandleVecResults(const std::vector<uint32_t>& handles);

 private:
  CEdcPortClearResultsHandler() = default;
};

class CEdcCustomCmdClearResultsHandler {
 public:
  // Clears every ExternalDeviceCustomCommandBaseResults (subclasses included) below the object of `handle`.
  // A handle that no object has does nothing.
  static void ClearResults(uint32_t handle);
  // Ignores the list and clears below the current project.
  static void ClearHandleVecResults(const std::vector<uint32_t>& handles);

 private:
  CEdcCustomCmdClearResultsHandler() = default;
};

}  // namespace configurator
}  // namespace kel
