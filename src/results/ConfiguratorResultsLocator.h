#pragma once
// Where the plug-in's results live: under ports of external devices, under sessions, and under dummy
// devices. One process-wide instance; stateless, called under the task hold.
#include "kelhost/ResultLocator.h"

namespace kel {
namespace configurator {

class CConfiguratorResultsLocator : public ::kel::framework::CDefaultResultLocator {
 public:
  static const CConfiguratorResultsLocator& Instance();

  void GetDataModelPaths(const ::kel::framework::ResultType& type,
                         std::vector<::kel::framework::DataModelPath>& paths) const override;
};

}  // namespace configurator
}  // namespace kel
