/*
 * Builds a table that pairs a request name with a callable that fills a message and with the
 * member layout expected afterwards. CatalogueCases makes the rows from a session handle and a
 * list of port ids. A test runs a row's build on a message, passes the message to Layout, which
 * spells the types through Describe, and compares the strings with the row's members. No message
 * is built until a row's callable runs, and some callables hold a reference to the caller's ids,
 * so that vector must outlive the table as well as the messages.
 */
#pragma once
// The catalogue as a table: each request's builder call and the members it must carry, in order, as
// "name(type)" with arrays as "name(array<element>)". Shared by the builder tests and the wire tests.
#include <functional>
#include <string>
#include <vector>

#include "lynrpc/lynrpc.h"
#include "messaging/DeviceVantorMessages.h"

namespace kel {
namespace configurator {
namespace testing_catalogue {

// One row of the table. The three fields have to change together: a builder that gains, drops or
// reorders a member needs the same edit in members, because the comparison depends on order.
struct CatalogueCase {
  std::string request;
  // Fills the message it is given and does not create one, so a test can pass in a message that
  // already holds other members.
  std::function<void(lynrpc::Message&)> build;
  std::vector<std::string> members;
};

// Spells one level of element type, so a list of port ids gives "array<uint32>". The fields of a
// struct are not listed: SessionConfig appears as "struct" whatever it holds, and its fields need
// a check of their own.
inline std::string Describe(const lynrpc::Tm_value& value) {
  if (value.type() == lynrpc::TMV_ARRAY) {
    return "array<" + lynrpc::tm_type_name(value.as_array().get_value_type()) + ">";
  }
  return lynrpc::tm_type_name(value.type());
}

// Members as "name(type)"; a member outside group 1 is marked so the comparison shows it.
inline std::vector<std::string> Layout(const lynrpc::Message& msg) {
  std::vector<std::string> out;
  for (const lynrpc::Tm_member& m : msg.members()) {
    // For example, SessionId in group 1 gives "SessionId(uint32)", while Other in group 2 gives
    // "group2:Other(uint32)". The parentheses around the conditional keep the name and type
    // outside it, so they are appended in both cases.
    out.push_back((m.group == kDutMemberGroup ? "" : "group" + std::to_string(m.group) + ":") + m.name + "(" +
                  Describe(m.value) + ")");
  }
  return out;
}

// `ids` is referred to by the reference-form arrays and must outlive the built messages.
inline std::vector<CatalogueCase> CatalogueCases(uint32_t sessionId, const std::vector<uint32_t>& ids) {
  // A local that the ConfigSession row captures by copy. A reference capture would dangle, since
  // the callables run after this function has returned.
  SessionConfigValues config;
  config.sessionType = 1;
  config.sessionStatus = 0;
  config.port = 22;
  config.userName = "admin";
  config.password = "secret";
  config.isSimulated = true;
  const std::string tc = "/lib/dut/custom1.vxtc";
  return {
      {kDutConfigDeviceVantor,
       [](lynrpc::Message& m) {
         // Needs no capture: this request carries paths only and no session id.
         BuildConfigDeviceVantorMessage(m, "C:/ws", "/usr/lib/tcl8.6", "/opt/Vexor.exe", "/edc");
       },
       {"Workspace(string)", "TclLibPath(string)", "DeviceVantorPath(string)", "EdcScriptPath(string)"}},
      {kDutConfigSession,
       [=](lynrpc::Message& m) {
         // The eight arguments after the message become eight members in the same order, with
         // config travelling as the single struct member SessionConfig.
         BuildConfigSessionMessage(m, sessionId, "dut1", "common_ssh_", "/v/sshconnection.vxtc",
                                   "/v/stopconnection.vxtc", "10.0.0.7", config, "enable");
       },
       {"SessionId(uint32)", "SessionName(string)", "SessionProfile(string)",
        "StartSessionTestCaseFile(string)", "StopSessionTestCaseFile(string)", "HostName(string)",
        "SessionConfig(struct)", "PrivilegedPassword(string)"}},
      {kDutConfigPorts,
       [=, &ids](lynrpc::Message& m) {
         // The ids are captured by reference, so an array that refers to them points at the
         // caller's vector. The closing bool adds no member of its own: the row lists two scalars
         // and two arrays.
         BuildConfigPortsMessage(m, sessionId, tc, ids, {"ge-0/0/1", "ge-0/0/2"}, true);
       },
       {"SessionId(uint32)", "TestCaseFile(string)", "PortIdList(array<uint32>)", "PortList(array<string>)"}},
      {kDutStartSession,
       [=](lynrpc::Message& m) { BuildStartSessionMessage(m, sessionId, 30); },
       {"SessionId(uint32)", "WaitTime(uint16)"}},
      {kDutStopSession,
       [=](lynrpc::Message& m) { BuildStopSessionMessage(m, sessionId, 30); },
       {"SessionId(uint32)", "WaitTime(uint16)"}},
      {kDutDeleteSession,
       [=](lynrpc::Message& m) { BuildDeleteSessionMessage(m, sessionId); },
       {"SessionId(uint32)"}},
      {kDutLoadConfig,
       [=](lynrpc::Message& m) {
         // The location constant goes out as the uint8 SourceFrom. The bool and the 60 become
         // ActiveImmediately and WaitTime, the last two members.
         BuildLoadConfigMessage(m, sessionId, tc, kDutLocationLocalHost, "192.168.1.2", "running.cfg", true,
                                60);
       },
       {"SessionId(uint32)", "TestCaseFile(string)", "SourceFrom(uint8)", "IpAddr(string)",
        "SourceFileName(string)", "ActiveImmediately(bool)", "WaitTime(uint16)"}},
      {kDutWriteConfig,
       [=](lynrpc::Message& m) {
         BuildWriteConfigMessage(m, sessionId, tc, kDutLocationLocalHost, "192.168.1.2", "saved.cfg", 60);
       },
       {"SessionId(uint32)", "TestCaseFile(string)", "DestLocation(uint8)", "IpAddr(string)",
        "FileNameToSave(string)", "WaitTime(uint16)"}},
      {kDutReset,
       [=](lynrpc::Message& m) { BuildResetMessage(m, sessionId, tc, 60); },
       {"SessionId(uint32)", "TestCaseFile(string)", "WaitTime(uint16)"}},
      {kDutCustomizedCommand,
       [=](lynrpc::Message& m) { BuildCustomizedCommandMessage(m, sessionId, tc, 120); },
       {"SessionId(uint32)", "TestCaseFile(string)", "WaitTime(uint16)"}},
      {kDutGetAllPorts,
       [=](lynrpc::Message& m) { BuildGetAllPortsMessage(m, sessionId, tc, 60); },
       {"SessionId(uint32)", "TestCaseFile(string)", "WaitTime(uint16)"}},
      {kDutGetPortStatus,
       [=, &ids](lynrpc::Message& m) { BuildGetPortStatusMessage(m, sessionId, tc, 60, ids, false); },
       {"SessionId(uint32)", "TestCaseFile(string)", "WaitTime(uint16)", "PortIdList(array<uint32>)"}},
      {kDutRequestPortStatsNotification,
       [=, &ids](lynrpc::Message& m) {
         // No interval is passed here, yet asyncNotifierIntervalMsec is expected as the second
         // member: the builder supplies it. The polling request below takes its interval, 10000,
         // from the caller.
         BuildRequestPortStatsNotificationMessage(m, 4242, sessionId, tc, ids, false);
       },
       {"asyncNotifierId(uint32)", "asyncNotifierIntervalMsec(uint32)", "SessionId(uint32)",
        "TestCaseFile(string)", "PortIdList(array<uint32>)"}},
      {kDutDeletePortStatsNotification,
       [](lynrpc::Message& m) { BuildDeletePortStatsNotificationMessage(m, 4242); },
       {"asyncNotifierId(uint32)"}},
      {kDutRequestPollingNotification,
       [=](lynrpc::Message& m) { BuildRequestPollingNotificationMessage(m, 4343, 10000, sessionId, tc); },
       {"asyncNotifierId(uint32)", "asyncNotifierIntervalMsec(uint32)", "SessionId(uint32)",
        "TestCaseFile(string)"}},
      {kDutDeletePollingNotification,
       [](lynrpc::Message& m) { BuildDeletePollingNotificationMessage(m, 4343); },
       {"asyncNotifierId(uint32)"}},
      {kDutRunRecordedFile,
       [=](lynrpc::Message& m) {
         BuildRunRecordedFileMessage(m, sessionId, "C:/ws", "/lib/dut/run.vxtc", 90);
       },
       {"SessionId(uint32)", "Workspace(string)", "TestCaseFile(string)", "WaitTime(uint16)"}},
  };
}

}  // namespace testing_catalogue
}  // namespace configurator
}  // namespace kel
