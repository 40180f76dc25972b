#pragma once
// What the RPC manager's files share; RpcStatusText is public, in RpcManager.h.
#include <cstdint>

#include "kelhost/RpcManager.h"  // RpcStatusText

namespace kel {
namespace framework {

// The group of the members the manager reads and writes itself (`Return`, `ErrNo`, `asyncNotifierId`).
constexpr uint32_t kRpcMemberGroup = 1;

}  // namespace framework
}  // namespace kel
