#pragma once
// The callbacks that clear results. When the user clears results, the host calls every registered handler,
// in registration order, with the handle of the object whose results are to be cleared. Process-wide;
// registrations live until the process ends. Under the task hold.
#include <vector>

#include "kelhost/Delegate.h"
#include "kelhost/ModelTypes.h"

namespace kel {
namespace framework {

using ClearResultHandler = Delegate<void(unsigned int)>;

class CClearResultHandlerRegistry {
 public:
  static CClearResultHandlerRegistry& Instance();

  // The same handler again is ignored. An empty delegate throws CKelLogicError.
  static void RegisterClearResultHandler(const ClearResultHandler& handler);
  const std::vector<ClearResultHandler>& GetHandlers() const { return m_handlers; }

  // Calls every handler with `handle`. The list is copied first, so a handler may register another one.
  void ClearResults(StcHandle handle) const;

 private:
  CClearResultHandlerRegistry() = default;
  std::vector<ClearResultHandler> m_handlers;
};

}  // namespace framework
}  // namespace kel
