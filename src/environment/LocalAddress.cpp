#include "environment/LocalAddress.h"

#include <ace/INET_Addr.h>
#include <ace/Sock_Connect.h>
#include <arpa/inet.h>

namespace kel {
namespace configurator {

std::string ChooseLocalAddress(const std::vector<std::string>& addresses, const std::string& previous) {
  for (auto it = addresses.rbegin(); it != addresses.rend(); ++it) {
    const std::string ip = it->substr(0, it->find(':'));
    // The rule is written for IPv4 text; an IPv6 text would give a wrong address such as "fe80".
    in_addr parsed{};
    if (inet_pton(AF_INET, ip.c_str(), &parsed) != 1) continue;
    const std::string last = ip.substr(ip.rfind('.') + 1);
    if (ip != "127.0.0.1" && last != "1") return ip;
  }
  return previous;
}

std::string ChosenLocalAddress() {
  static std::string chosen = "0.0.0.0";
  size_t count = 0;
  ACE_INET_Addr* addrs = nullptr;
  std::vector<std::string> texts;
  if (ACE::get_ip_interfaces(count, addrs) == 0) {
    for (size_t i = 0; i < count; ++i) {
      char buffer[31] = {0};
      if (addrs[i].addr_to_string(buffer, 30) == 0) texts.emplace_back(buffer);
    }
  }
  delete[] addrs;
  chosen = ChooseLocalAddress(texts, chosen);
  return chosen;
}

}  // namespace configurator
}  // namespace kel
