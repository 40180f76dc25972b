#include "commands/ExternalDeviceOpenWorkspaceCommand.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;

constexpr ClassTagTable kClassTags = ClassTags("ExternalDeviceOpenWorkspaceCommand", "framework.Command",
                                               "Open Workspace", ClassShape{true, true, false});

const ClassTable kClassTable = {kClassTags.data(), {}, {}, {}, {}};

}  // namespace

EDC_DEFINE_META_CLASS(CExternalDeviceOpenWorkspaceCommand, ::kel::framework::CCommand, kClassTable)

}  // namespace configurator
}  // namespace kel
