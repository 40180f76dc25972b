#pragma once
// The command types of the command mapping and their names, the texts of the mapping files. Low in the tree
// so that the command library reads and writes mapping files without the options object; the options
// object derives from CommandTypes, so CExternalDeviceOption::RESET and its lookups read as before.
#include <cstdint>
#include <string>

namespace kel {
namespace configurator {

struct CommandTypes {
  enum CommandTypeEnum : uint8_t {
    TELNET_SESSION_CONNECT = 0,
    SSH_SESSION_CONNECT = 1,
    SESSION_DISCONNECT = 2,
    GET_ALLPORTS = 3,
    GET_PORTSTATUS = 4,
    LOAD_CONFIG = 5,
    WRITE_CONFIG = 6,
    RESET = 7,
    START_PORTSTATS = 8,
    CUSTOM_POLLING = 9,
    CUSTOM1 = 10,
    CUSTOM2 = 11,
    CUSTOM3 = 12,
    CUSTOM4 = 13,
    CUSTOM5 = 14,
    CUSTOM6 = 15,
    CUSTOM7 = 16,
    CUSTOM8 = 17,
    CUSTOM9 = 18,
    CUSTOM10 = 19,
    LAST_COMMAND = 20,  // marks the end only
  };

  // Member name of each value, LAST_COMMAND included, indexed by value.
  static constexpr const char* kNames[] = {"TELNET_SESSION_CONNECT",
                                           "SSH_SESSION_CONNECT",
                                           "SESSION_DISCONNECT",
                                           "GET_ALLPORTS",
                                           "GET_PORTSTATUS",
                                           "LOAD_CONFIG",
                                           "WRITE_CONFIG",
                                           "RESET",
                                           "START_PORTSTATS",
                                           "CUSTOM_POLLING",
                                           "CUSTOM1",
                                           "CUSTOM2",
                                           "CUSTOM3",
                                           "CUSTOM4",
                                           "CUSTOM5",
                                           "CUSTOM6",
                                           "CUSTOM7",
                                           "CUSTOM8",
                                           "CUSTOM9",
                                           "CUSTOM10",
                                           "LAST_COMMAND"};
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == LAST_COMMAND + 1, "one name per command type");

  // Value of a member name (exact), or -1.
  static int8_t GetCmdType(const std::string& text) {
    for (uint8_t type = 0; type <= LAST_COMMAND; ++type)
      if (text == kNames[type]) return static_cast<int8_t>(type);
    return -1;
  }
  // Member name of a value, or empty.
  static std::string GetCmdTypeName(uint8_t commandType) {
    return commandType <= LAST_COMMAND ? kNames[commandType] : std::string();
  }
};

}  // namespace configurator
}  // namespace kel
