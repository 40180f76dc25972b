#include "commands/ExternalDeviceOpenWorkspaceCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

const TagEntry kClassTags[] = {{"name", "ExternalDeviceOpenWorkspaceCommand"},
                               {"baseClass", "framework.Command"},
                               {"displayName", "Open Workspace"},
                               {"canCreate", "true"},
                               {"isInternal", "true"},
                               {"noSave", "false"},
                               {nullptr, nullptr}};

const ClassTable kClassTable = {kClassTags, {}, {}, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceOpenWorkspaceCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
