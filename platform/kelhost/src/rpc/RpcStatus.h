#pragma once
// Texts and member names the RPC manager's files share.
#include <cstdint>

namespace kel {
namespace framework {

// The group of the members the manager reads and writes itself (`Return`, `ErrNo`, `asyncNotifierId`).
constexpr uint32_t kRpcMemberGroup = 1;

// What a status of the manager means, for error replies and log lines.
const char* RpcStatusText(int status);

}  // namespace framework
}  // namespace kel
