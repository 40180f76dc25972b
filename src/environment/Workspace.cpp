#include "environment/Workspace.h"

#include "kelhost/KelSystem.h"
#include "kelhost/Path.h"

namespace kel {
namespace configurator {

std::string TemplateWorkspacePath() {
  return ::kel::framework::Path::JoinPath(::kel::framework::CKelSystem::GetApplicationCommonDataPath(),
                                          "/Templates/ExternalDevice");
}

}  // namespace configurator
}  // namespace kel
