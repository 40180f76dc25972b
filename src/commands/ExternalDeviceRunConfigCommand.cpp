#include "commands/ExternalDeviceRunConfigCommand.h"

#include <exception>
#include <memory>
#include <vector>

#include "commands/CommandPropertyTags.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/Exceptions.h"
#include "kelhost/Path.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "kelhost/StringUtil.h"
#include "messaging/DeviceVantorMessages.h"
#include "messaging/ExternalDeviceCommandHelper.h"
#include "options/ExternalDeviceOption.h"
#include "results/ExternalDeviceRunConfigCommandResults.h"
#include "results/ResultLookup.h"
#include "sessions/ExternalDeviceDummySession.h"
#include "sessions/ExternalDummyDevice.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceRunConfigCommand", "framework.PassFailCommand",
                                               "Run Recorded File", kCreatableClass);

const MetaEnumerationEntry kRunningModeEnumEntries[] = {
    EDC_ENUM_ENTRY(CExternalDeviceRunConfigCommand, BLOCKING, "Wait for command to complete"),
};

// The name is the link: the ExecutionMode entry of kProperties refers to these values by the text
// "RunningModeEnum", so both must change together.
const EnumDef kEnumerations[] = {{"RunningModeEnum", kRunningModeEnumEntries}};

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceRunConfigCommand, EDC_RUN_CONFIG_COMMAND_PROPERTIES)

const AttributeDef kClassAttributes[] = {
    {Attr::Sequenceable, "true"},
    {Attr::CommandCategory, "Device Vantor"},
    {Attr::CommandDescription, "Replay the test file recorded by Quorvel Device Vantor."},
    {Attr::RequireApplyToIL, "true"},
};

const ClassTable kClassTable = {kClassTags.data(), kEnumerations, kProperties, {}, kClassAttributes};

}  // namespace

// The meta base is the framework class, as in kClassTags, although the C++ base is
// CExternalDevicePassFailCommand; keep the two meta entries in step.
EDC_DEFINE_META_CLASS(CExternalDeviceRunConfigCommand, ::kel::framework::CPassFailCommand, kClassTable)

namespace {

using ::kel::framework::CScriptable;
using ::kel::framework::RelationType;
using ::kel::framework::StringUtil;

// Ties the dummy device to its command. FindOrSetUpDummyDevice adds the device under this relation
// and GetDummyDevice searches by it, which is how a later run finds the same device.
constexpr RelationType kCommandConfigMap{COMMAND_CONFIG_MAP_RELATION_TYPE_ID};

}  // namespace

// The handler is a member because the run passes its address to SendAsyncMessage. It is bound to
// this object, so the command has to outlive an outstanding reply.
CExternalDeviceRunConfigCommand::CExternalDeviceRunConfigCommand() {
  m_responseHandler = ::kel::framework::MakeDelegate(this, &CExternalDeviceRunConfigCommand::OnMsgResponse);
}

bool CExternalDeviceRunConfigCommand::OnInit() {
  SetApplication(CExternalDeviceOption::EXDEVICE_VEXOR);
  return true;
}

// Rebuilds the path members from the properties and stops at the first failed check. A false
// return can leave one of them already overwritten, so their contents count only after true.
bool CExternalDeviceRunConfigCommand::Validate(::kel::framework::CBaseValidationContext& ctx) {
  (void)ctx;
  m_workspace = GetWorkspace();
  if (m_workspace.empty()) {
    EDC_USER_LOG_WARN("workspace can't be empty");
    return false;
  }
  replaceAll(m_workspace, "\\", "/");
  // The closing slash makes the prefix test in DoPassFailRun end at a folder boundary. "C:\ws"
  // becomes "C:/ws/", which does not match "C:/ws2/a.tcl", whereas "C:/ws" would.
  if (!StringUtil::EndsWith(m_workspace, "/")) m_workspace += "/";
  if (!::kel::framework::Path::DirectoryExists(m_workspace)) {
    EDC_USER_LOG_WARN("workspace " << m_workspace << " is invalid");
    return false;
  }

  m_testCase = GetInputFileName();
  if (m_testCase.empty()) {
    EDC_USER_LOG_WARN("testcase can't be empty");
    return false;
  }
  replaceAll(m_testCase, "\\", "/");
  if (!::kel::framework::Path::FileExists(m_testCase)) {
    EDC_USER_LOG_WARN("testcase " << m_testCase << " doesn't exist");
    return false;
  }

  // Holds the reason to log. The first text stands only when there is no options object; otherwise
  // it is cleared and passed to GetTclInterp, so a null interpreter is logged with whatever that
  // call left in it.
  std::string message = "the project has no options object";
  CExternalDeviceOption* options = CExternalDeviceOption::GetCurrentOptionObject();
  if (options != nullptr) message.clear();
  if (options != nullptr && options->GetTclInterp(message) != nullptr) return true;
  EDC_USER_LOG_WARN(message);
  return false;
}

CExternalDummyDevice* CExternalDeviceRunConfigCommand::GetDummyDevice() const {
  return ::kel::framework::ConvertToType<CExternalDummyDevice>(
      GetObject(CExternalDummyDevice::CLASS_ID, kCommandConfigMap));
}

// Returns an already linked device as it is, so ConnectAndConfigure runs only for a new one.
// Otherwise the order is create, link, configure, and a failure at each step throws, so the caller
// never receives null.
CExternalDummyDevice* CExternalDeviceRunConfigCommand::FindOrSetUpDummyDevice() {
  if (CExternalDummyDevice* device = GetDummyDevice()) return device;

  auto* device =
      ::kel::framework::ConvertToType<CExternalDummyDevice>(::kel::framework::CScriptableCreator::Create(
          CExternalDummyDevice::CLASS_ID, ::kel::framework::CProject::GetCurrentActiveInstance()));
  if (device == nullptr)
    throw ::kel::framework::CCommandErrorException("Create ExternalDummyDevice for " + GetName() + " failed");
  if (!AddObject(device, kCommandConfigMap)) {
    const std::string text = "Create relation (CommandConfigMap) for " + GetName() + " failed";
    EDC_LOG_ERROR(text);
    // Without the link GetDummyDevice could not find this device again, and each later run would
    // leave one more behind.
    device->MarkDelete();
    throw ::kel::framework::CCommandErrorException(text);
  }
  if (device->ConnectAndConfigure()) return device;

  // A device whose session was never declared must not be reused: the next run makes and sets up a new one.
  const std::string text = device->GetLastError();
  // The error text was copied before this, so the status and the exception do not depend on the
  // deleted device.
  device->MarkDelete();
  SetPassFailState(PASS_FAIL_STATE_FAILED);
  SetStatus(text);
  throw ::kel::framework::CCommandErrorException(text);
}

// Needs a Validate that returned true, since it uses both path members unchecked. A missing
// device, session or result object ends the run by exception before a request is sent.
bool CExternalDeviceRunConfigCommand::DoPassFailRun() {
  EDC_LOG_DEBUG(GetName() << "::DoRun begin");
  m_commandErrorText.clear();

  CExternalDummyDevice* device = FindOrSetUpDummyDevice();
  auto* session = ::kel::framework::ConvertToType<CExternalDeviceDummySession>(
      device->GetObject(CExternalDeviceDummySession::CLASS_ID));
  if (session == nullptr)
    throw ::kel::framework::CCommandErrorException(device->GetName() + " has no dummy session");

  // The result object has to exist before the request goes out: OnMsgResponse only looks it up and
  // does not make one.
  auto* results = FindOrMakeResultChild<CExternalDeviceRunConfigCommandResults>(
      *device, CExternalDeviceRunConfigCommandResults::CLASS_ID);
  if (results == nullptr)
    throw ::kel::framework::CCommandErrorException("Cannot keep the results of " + device->GetName());
  // The results keep the whole path; only the request carries the shortened one.
  results->SetInputFileName(m_testCase);

  // The Device Vantor takes a file inside the workspace relative to it.
  const std::string testCaseFile = StringUtil::StartsWith(m_testCase, m_workspace, true)
                                       ? m_testCase.substr(m_workspace.size())
                                       : m_testCase;
  // With workspace "C:/ws/" and test case "C:/ws/tc/a.tcl", substr drops the six prefix characters
  // and the request names "tc/a.tcl"; "D:/a.tcl" goes out whole.
  lynrpc::Message request;
  BuildRunRecordedFileMessage(request, session->GetObjectHandle(), m_workspace, testCaseFile, GetWaitTime());

  std::unique_ptr<CExternalDeviceCommandHelper> engine(new CExternalDeviceCommandHelper());
  // WaitTime is used twice: in the request for the Device Vantor and here for the helper.
  engine->m_waitTime = GetWaitTime();
  engine->SendAsyncMessage(session, request, &m_responseHandler, nullptr);
  engine->Execute();

  bool completed = engine->m_isCompleted;
  CheckCmdResult({session}, completed, engine->GetErrorText());
  EDC_LOG_DEBUG(GetName() << "::DoRun end");
  return completed;
}

// Reading happens inside try blocks, so a std::exception from a bad or absent reply becomes an
// error text on the session instead of leaving the handler.
void CExternalDeviceRunConfigCommand::OnMsgResponse(CExternalDeviceSession* session, lynrpc::Message* reply,
                                                    void* context) {
  (void)context;
  if (session == nullptr) return;
  // Starts as an error, so only a reply that was really read can turn it into DUT_STATUS_NONE.
  int ret = DUT_STATUS_UNKNOWN_ERROR;
  std::string errorInfo;
  uint16_t columnCount = 0;
  std::vector<std::string> entries;
  try {
    if (reply == nullptr) throw ::kel::framework::CKelRunTimeError("no reply message");
    ReadRunRecordedFileReply(*reply, ret, errorInfo, columnCount, entries);
  } catch (const std::exception& e) {
    // The host answers a lost connection with a bool Return and the reason in ErrorInfo.
    bool ok = false;
    // The failed read may have left text here. Clearing it means that a non-empty value below can
    // only come from ReadReturnReply.
    errorInfo.clear();
    if (reply != nullptr) {
      try {
        ReadReturnReply(*reply, ok, errorInfo);
      } catch (const std::exception&) {
        errorInfo.clear();
      }
    }
    // The second reading counts only when it gives a failure with a reason. If Return is true or
    // the reason is empty, the text of the first exception is used instead; that is also the path
    // of a null reply.
    if (ok || errorInfo.empty())
      errorInfo = std::string("Malformed reply from the Device Vantor: ") + e.what();
    // The read may have set a status before it threw, so the error is put back.
    ret = DUT_STATUS_UNKNOWN_ERROR;
  }

  auto* device = ::kel::framework::ConvertToType<CExternalDummyDevice>(session->GetParent());
  // The device may be gone by the time the reply arrives; then neither results nor status are
  // written.
  if (device == nullptr || device->IsDeleted()) return;
  if (ret != DUT_STATUS_NONE) {
    m_commandErrorText = errorInfo;
    session->FailCommand(errorInfo);
    return;
  }
  auto* results = ::kel::framework::ConvertToType<CExternalDeviceRunConfigCommandResults>(
      device->GetObject(CExternalDeviceRunConfigCommandResults::CLASS_ID, ::kel::framework::ResultChild));
  if (results == nullptr) return;
  // The columns go in before the status turns to succeeded, so success is not reported ahead of
  // its data.
  results->SetCommandColumns(columnCount, entries);
  session->SetCommandStatus(CExternalDeviceSession::CMD_STATUS_SUCCEEDED);
  m_commandErrorText.clear();
}

// An empty find is refused because it would match at each position without end. Validate passes
// one character for one character, so the length stays the same and pos + 1 is just past the
// replaced one: in "C:\a\b" the matches are at 2 and 4, giving "C:/a/b".
void CExternalDeviceRunConfigCommand::replaceAll(std::string& text, const std::string& find,
                                                 const std::string& replacement) {
  if (find.empty()) return;
  std::string::size_type pos = text.find(find);
  while (pos != std::string::npos) {
    text.replace(pos, 1, replacement);
    pos = text.find(find, pos + 1);
  }
}

// Strips the space character only; tabs and line ends stay.
std::string CExternalDeviceRunConfigCommand::Trim(const std::string& text) {
  return StringUtil::Trim(text, " ");
}

}  // namespace configurator
}  // namespace kel
