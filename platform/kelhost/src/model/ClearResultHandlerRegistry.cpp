/*
 * Keeps a process-wide list of handlers and calls each with the given handle when results are
 * cleared; an equal handler is stored once.
 */
#include "kelhost/ClearResultHandlerRegistry.h"

#include <algorithm>

#include "kelhost/Exceptions.h"

namespace kel {
namespace framework {

CClearResultHandlerRegistry& CClearResultHandlerRegistry::Instance() {
  static CClearResultHandlerRegistry s_instance;
  return s_instance;
}

void CClearResultHandlerRegistry::RegisterClearResultHandler(const ClearResultHandler& handler) {
  if (handler.IsEmpty()) throw CKelLogicError("Cannot register an empty clear-results handler");
  std::vector<ClearResultHandler>& handlers = Instance().m_handlers;
  if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
}

void CClearResultHandlerRegistry::ClearResults(StcHandle handle) const {
  // Iterates over a copy, so a handler that registers another one while it runs cannot invalidate
  // the loop. The newcomer is first called on the next clear.
  const std::vector<ClearResultHandler> handlers = m_handlers;
  for (const ClearResultHandler& h : handlers) h(handle);
}

}  // namespace framework
}  // namespace kel
