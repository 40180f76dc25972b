#include "library/ExternalDeviceDeleteTypeCommand.h"

#include <boost/filesystem.hpp>

#include "frame/Logging.h"
#include "kelhost/ApplyToILCommand.h"
#include "kelhost/Exceptions.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"
#include "library/ExternalDeviceTypeConfig.h"
#include "library/LibraryFiles.h"
#include "library/TemplateLibrary.h"
#include "options/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceDeleteTypeCommand", "framework.Command",
                                               "Delete an External Device Type", kCreatableClass);

EDC_PROPERTY_DEFS(kProperties, CExternalDeviceDeleteTypeCommand, EDC_DELETE_TYPE_COMMAND_PROPERTIES)

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceDeleteTypeCommand, ::kel::framework::CCommand, kClassTable)

namespace fs = boost::filesystem;
using ::kel::framework::CBaseValidationContext;
using ::kel::framework::CCommandErrorException;
using ::kel::framework::CScriptable;
using Option = CExternalDeviceOption;

namespace {

// Deletes the apply command when the run ends, by any path.
class ApplyCommand {
 public:
  // The cast gives null when no command was created or when the object is of another class.
  // Execute and the destructor then do nothing.
  ApplyCommand()
      : m_command(dynamic_cast<::kel::framework::CCommand*>(
            ::kel::framework::CScriptableCreator::Create(::kel::framework::CApplyToILCommand::CLASS_ID))) {}
  ~ApplyCommand() {
    if (m_command != nullptr) m_command->MarkDelete();
  }
  // A copy would hold the same pointer and mark the same command for deletion a second time.
  ApplyCommand(const ApplyCommand&) = delete;
  ApplyCommand& operator=(const ApplyCommand&) = delete;
  void Execute() {
    if (m_command != nullptr) m_command->Execute(false);
  }

 private:
  ::kel::framework::CCommand* m_command;
};

}  // namespace

bool CExternalDeviceDeleteTypeCommand::Validate(CBaseValidationContext& ctx) {
  const std::string type = GetExternalDeviceType();
  std::string text;
  int line = 0;
  // The order matters: the path is looked up only for a name that passed the first two checks.
  // Each failing branch stores its own __LINE__, so the report at the shared tail points to the
  // check that failed.
  if (IsBlank(type)) {
    text = "The external device type shouldn't be empty when deleting an external device type.";
    line = __LINE__;
  } else if (!IsLibraryTypeName(type)) {
    // Its folder is removed with everything in it.
    text = "The external device type " + PrintableTypeName(type) +
           " is not a folder name inside the template library.";
    line = __LINE__;
  } else if (Option::GetDutTypePath(type).empty()) {
    text = "The external device type doesn't exist.";
    line = __LINE__;
  } else {
    return true;
  }
  ReportValidationError(ctx, "ExternalDeviceDeleteTypeCommand.cpp", line, GetName(), text);
  throw CCommandErrorException(text);
}

void CExternalDeviceDeleteTypeCommand::DoRun() {
  EDC_LOG_DEBUG(GetName() << "::DoRun: Begin.");
  const std::string type = GetExternalDeviceType();
  // Devices of every type go, dummy devices too.
  if (CScriptable* project = ::kel::framework::CProject::GetCurrentActiveInstance()) {
    for (CScriptable* device : project->GetObjects(::kel::core::CExternalDevice::CLASS_ID))
      device->MarkDelete();
  }
  // A type can have a folder but no config object; the lookup then gives null and the files are
  // still removed.
  if (CExternalDeviceTypeConfig* typeConfig = Option::GetDutTypeConfig(type)) typeConfig->MarkDelete();
  // Created after all the marks, so that a single apply covers both the devices and the type
  // config, and run before any file is touched.
  ApplyCommand apply;
  apply.Execute();

  // A folder in use that cannot be removed does not keep the type: its profiles still go.
  boost::system::error_code ignored;
  fs::remove_all(TemplateLibrary::TypeFolder(type), ignored);
  for (const char* prefix : TemplateLibrary::kProfilePrefixes) {
    const std::string profile = Option::GetAbsoluteSessionProfile(type, prefix);
    // A type need not have a profile for each prefix, so a missing one is passed over.
    if (fs::exists(profile)) fs::remove(profile);
  }
  EDC_LOG_DEBUG(GetName() << "::DoRun: End.");
}

}  // namespace configurator
}  // namespace kel
