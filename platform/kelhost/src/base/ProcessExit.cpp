#include "kelhost/ProcessExit.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kel {
namespace framework {
namespace {

std::mutex& HandlersMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<CProcessExit::Handler>& Handlers() {
  static std::vector<CProcessExit::Handler> handlers;
  return handlers;
}

}  // namespace

void CProcessExit::Register(Handler handler) {
  std::lock_guard<std::mutex> lock(HandlersMutex());
  auto& handlers = Handlers();
  if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
}

void CProcessExit::RunHandlers() {
  std::vector<Handler> handlers;
  {
    std::lock_guard<std::mutex> lock(HandlersMutex());
    handlers.swap(Handlers());
  }
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)();
}

}  // namespace framework
}  // namespace kel
