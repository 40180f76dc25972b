#pragma once
// The command types of the command mapping and their names, the texts of the mapping files. Low in the tree
// so that the command library reads and writes mapping files without the options object; the options
// object derives from CommandTypes, so CExternalDeviceOption::RESET and its lookups read as before.
#include <cstdint>
#include <string>
#include <string_view>

// Every command type in value order from 0, with the display text of its CommandTypeEnum entry: the one
// list the enumerators, their names and the options object's registration are made from.
#define EDC_COMMAND_TYPES(X)                                                           \
  X(TELNET_SESSION_CONNECT, "Connect telnet session to external device")               \
  X(SSH_SESSION_CONNECT, "Connect SSH session to external device")                     \
  X(SESSION_DISCONNECT, "Disconnect session to external device")                       \
  X(GET_ALLPORTS, "Get ports information from external device")                        \
  X(GET_PORTSTATUS, "Refresh ports status from external device")                       \
  X(LOAD_CONFIG, "Load a predefined configuration file from local to external device") \
  X(WRITE_CONFIG, "Save config file from external device to local")                    \
  X(RESET, "Reset external device")                                                    \
  X(START_PORTSTATS, "Start port statistic polling on external device")                \
  X(CUSTOM_POLLING, "Start polling for custom test case on external device")           \
  X(CUSTOM1, "Execute custom1 command")                                                \
  X(CUSTOM2, "Execute custom2 command")                                                \
  X(CUSTOM3, "Execute custom3 command")                                                \
  X(CUSTOM4, "Execute custom4 command")                                                \
  X(CUSTOM5, "Execute custom5 command")                                                \
  X(CUSTOM6, "Execute custom6 command")                                                \
  X(CUSTOM7, "Execute custom7 command")                                                \
  X(CUSTOM8, "Execute custom8 command")                                                \
  X(CUSTOM9, "Execute custom9 command")                                                \
  X(CUSTOM10, "Execute custom10 command")                                              \
  X(LAST_COMMAND, "Reserve") /* marks the end only */

namespace kel {
namespace configurator {

struct CommandTypes {
#define EDC_COMMAND_TYPE_ENUMERATOR(name, displayText) name,
  enum CommandTypeEnum : uint8_t { EDC_COMMAND_TYPES(EDC_COMMAND_TYPE_ENUMERATOR) };
#undef EDC_COMMAND_TYPE_ENUMERATOR
  // The values the mapping files and the Device Vantor know them by.
  static_assert(CUSTOM_POLLING == 9 && CUSTOM1 == 10 && CUSTOM10 == 19 && LAST_COMMAND == 20,
                "command type values");

  // Member name of each value, LAST_COMMAND included, indexed by value.
#define EDC_COMMAND_TYPE_NAME(name, displayText) #name,
  static constexpr const char* kNames[] = {EDC_COMMAND_TYPES(EDC_COMMAND_TYPE_NAME)};
#undef EDC_COMMAND_TYPE_NAME
  static_assert(sizeof(kNames) / sizeof(kNames[0]) == LAST_COMMAND + 1, "one name per command type");

  // Value of a member name (exact), or -1. Read for every element of every mapping file: the lengths
  // are known, so most names are passed over without comparing their text.
  static int8_t GetCmdType(std::string_view text) {
#define EDC_COMMAND_TYPE_VIEW(name, displayText) std::string_view(#name),
    static constexpr std::string_view kViews[] = {EDC_COMMAND_TYPES(EDC_COMMAND_TYPE_VIEW)};
#undef EDC_COMMAND_TYPE_VIEW
    for (uint8_t type = 0; type <= LAST_COMMAND; ++type)
      if (text == kViews[type]) return static_cast<int8_t>(type);
    return -1;
  }
  // Member name of a value, or empty.
  static std::string GetCmdTypeName(uint8_t commandType) {
    return commandType <= LAST_COMMAND ? kNames[commandType] : std::string();
  }
};

}  // namespace configurator
}  // namespace kel
