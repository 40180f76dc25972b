#pragma once
// The host address the load and write configuration commands send to the Device Vantor, and on which the
// file servers then listen. Kept for the process; used from the command task, without a lock.
#include <string>
#include <vector>

namespace kel {
namespace configurator {

// The last interface address that is neither 127.0.0.1 nor ends in ".1", over "address:port" texts in
// interface order; texts that are not IPv4 are passed over. `previous` when none qualifies.
std::string ChooseLocalAddress(const std::vector<std::string>& addresses, const std::string& previous);

// The rule over the host's interfaces (ACE), starting from the last choice ("0.0.0.0" at first), which it
// keeps.
std::string ChosenLocalAddress();

}  // namespace configurator
}  // namespace kel
