// Transitional: replaced by the RPC manager's messenger.
#include "kelhost/Messenger.h"

namespace kel {
namespace framework {

struct Messenger::Impl {
  std::string hostname;
};

Messenger::Messenger() : m_impl(new Impl) {}
Messenger::~Messenger() = default;
void Messenger::SetHostname(const std::string& host) { m_impl->hostname = host; }
const std::string& Messenger::GetHostname() const { return m_impl->hostname; }
int Messenger::Connect(const std::string&, uint16_t, uint32_t) { return -1; }
bool Messenger::IsConnected() const { return false; }
void Messenger::Disconnect() {}
std::string Messenger::ToMessengerString() const { return m_impl->hostname; }
std::shared_ptr<CRpcConnection> Messenger::GetConnection() const { return nullptr; }

}  // namespace framework
}  // namespace kel
