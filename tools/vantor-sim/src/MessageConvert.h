#pragma once
// The edges between lynrpc messages and the simulator's plain view of them.
#include <lynrpc/Message.h>

#include "vantor_sim/SimMessage.h"

namespace vantor_sim {

// Reads every group-1-and-other member; arrays are read through accept, so derived array classes work too.
// Values of types the simulator never looks at (date, binary, file, message) become VType::Other.
SimMessage fromMessage(const lynrpc::Message& m);

// Builds the message to send. Throws lynrpc::Tm_exception if the values cannot be represented.
lynrpc::Message toMessage(const SimMessage& m);

}  // namespace vantor_sim
