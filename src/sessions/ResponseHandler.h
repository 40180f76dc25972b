#pragma once
// The request engine's callback for one session's reply: an object pointer plus its member function taking
// (session, reply, context). The sender owns the handler and the context; the engine only keeps a pointer
// to the handler until the reply came. Called on the RPC dispatcher thread, under the task hold and the
// engine's lock, so it must not call back into the same engine.
#include "kelhost/Delegate.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

class CExternalDeviceSession;

using ResponseHandler = ::kel::framework::Delegate<void(CExternalDeviceSession*, lynrpc::Message*, void*)>;

}  // namespace configurator
}  // namespace kel
