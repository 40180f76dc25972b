#include "transport/Connect.h"

#include "transport/SshChannel.h"
#include "transport/TelnetChannel.h"

namespace vantor_agent {

std::unique_ptr<Channel> OpenChannel(uint8_t sessionType, const Target& target, const ConnectOptions& options,
                                     Clock::time_point deadline) {
  switch (sessionType) {
    case 0:
      return TelnetChannel::open(target, deadline);
    case 1:
      return SshChannel::open(target, options, deadline);
    default:
      throw ChannelError("session type " + std::to_string(static_cast<unsigned>(sessionType)) +
                         " cannot be driven by this Device Vantor");
  }
}

}  // namespace vantor_agent
