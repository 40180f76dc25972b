#pragma once
// The plug-in's string resources and plug-in-level ids. PluginRegister adds the texts to the host's
// resource table; ResourceFormatter fills their {1}, {2}, ... in order. Trailing blanks and spellings are
// part of the texts.
#include <cstdint>

namespace kel {
namespace configurator {

enum PluginResourceId : uint64_t {
  RES_REGISTERING_PLUGIN = 0x31000000,
  RES_EXECUTING_TEST_CASE = 0x31000001,
  RES_WAIT_FOR_TEST_CASE_FINISHED = 0x31000002,
  RES_SEND_MESSAGE_FAILED = 0x31000003,     // {1} request name
  RES_SESSION_CONNECT_FAILED = 0x31000004,  // {1} session
  RES_SESSION_NOT_CONNECTED = 0x31000005,   // {1} session
  RES_NO_SUCH_PORT_NAME = 0x31000006,       // {1} device, {2} port name
  RES_UNKNOWN_MESSAGE_TYPE = 0x31000007,    // {1} device, {2} message type
  RES_NO_TEST_CASE_FILE = 0x31000008,       // {1} command type, {2} device type
  RES_COMMAND_RUN_FAILED = 0x31000009,      // {1} command, {2} session, {3} error
};

struct PluginStringResource {
  uint64_t id;
  const char* text;
};

// In registration order.
inline constexpr PluginStringResource kPluginStringResources[] = {
    {RES_REGISTERING_PLUGIN, "Registering device configurator plugin "},
    {RES_EXECUTING_TEST_CASE, "Executing test case "},
    {RES_WAIT_FOR_TEST_CASE_FINISHED, "Wait for test case finished "},
    {RES_SEND_MESSAGE_FAILED, "send message {1} failed "},
    {RES_SESSION_CONNECT_FAILED, "session {1} connect to ExternalDevice failed "},
    {RES_SESSION_NOT_CONNECTED, "session {1} han't been connected "},
    {RES_NO_SUCH_PORT_NAME,
     "ExternalDeivce {1} doesn't have port name as {2} which received from PortStatsNotify message "},
    {RES_UNKNOWN_MESSAGE_TYPE, "ExternalDeivce {1} received unknow message type: {2} "},
    {RES_NO_TEST_CASE_FILE,
     "There's no corresponding test case file for {1} command on external device type {2}"},
    {RES_COMMAND_RUN_FAILED, "Command {1} run failed on external device session {2}, error: {3} "},
};

// Relation type between a run-recorded-file command (role CommandHandle) and its dummy device (ConfigHandle).
// Relation-type ids are a name space of their own, apart from the resource ids.
constexpr uint32_t COMMAND_CONFIG_MAP_RELATION_TYPE_ID = 0x31000001;

}  // namespace configurator
}  // namespace kel
