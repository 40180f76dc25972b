#pragma once
// The request engine's callbacks for one session's reply: an object pointer plus its member function taking
// (session, reply, context). The sender owns the handler and the context; the engine only keeps a pointer
// to the handler until the reply came. Called where the RPC manager delivers, under the task hold and the
// engine's lock, so it must not call back into the same engine. Session and reply are never null.
//
// A handler reads the reply once and lets the message library's exception out when it cannot: the engine
// then fails the session with kMalformedReplyText and the exception's text, and hands that reason to the
// sender's UnreadableReplyHandler, which records it as the sender records a failed reply.
#include <string>

#include "kelhost/Delegate.h"
#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

class CExternalDeviceSession;

using ResponseHandler = ::kel::framework::Delegate<void(CExternalDeviceSession*, lynrpc::Message*, void*)>;
// (session, reason) of a reply its handler could not read; the session has failed with `reason` already.
using UnreadableReplyHandler = ::kel::framework::Delegate<void(CExternalDeviceSession*, const std::string&)>;

// The beginning of the reason of every reply that its handler could not read.
constexpr const char kMalformedReplyText[] = "Malformed reply from the Device Vantor: ";

}  // namespace configurator
}  // namespace kel
