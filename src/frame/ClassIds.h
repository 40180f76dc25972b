#pragma once
// Class and property ids that cross layers: the sessions and observers create or stop commands by id, so
// they need the ids and not the command classes; the results handler serves results of sessions and dummy
// devices by class id. The classes take their ids from here.
#include "kelhost/ModelTypes.h"

namespace kel {
namespace configurator {
namespace ids {

constexpr ::kel::framework::ClassId EXTERNAL_DEVICE_SESSION = 0x31012000;
constexpr ::kel::framework::ClassId EXTERNAL_DUMMY_DEVICE = 0x31013000;
constexpr ::kel::framework::ClassId SESSION_CONNECT_COMMAND = 0x3101D000;
constexpr ::kel::framework::PropId SESSION_CONNECT_COMMAND_HANDLE_LIST = 0x3101D005;
constexpr ::kel::framework::ClassId PORT_STATS_STOP_COMMAND = 0x3102F000;
constexpr ::kel::framework::PropId PORT_STATS_STOP_COMMAND_HANDLE_LIST = 0x3102F004;
constexpr ::kel::framework::ClassId CUSTOM_POLLING_STOP_COMMAND = 0x31031000;
constexpr ::kel::framework::PropId CUSTOM_POLLING_STOP_COMMAND_HANDLE_LIST = 0x31031004;

}  // namespace ids
}  // namespace configurator
}  // namespace kel
