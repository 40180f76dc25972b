#pragma once
// Base of the mapping objects read from CommandMap.xml and CommandAliasConfig.xml: a scriptable that takes
// the attributes of one XML element. Not a meta-class of its own; its subclasses register on
// framework.Scriptable. Owned by the host; used under the task hold.
#include <string>
#include <utility>
#include <vector>

#include "frame/Export.h"
#include "kelhost/Scriptable.h"

namespace kel {
namespace configurator {

class EDC_API ConfigBase : public ::kel::framework::CScriptable {
 public:
  // One element's attributes as (name, value) pairs in document order.
  using AttrList = std::vector<std::pair<std::string, std::string>>;

  ~ConfigBase() override = default;

  // Applies one element's attributes. Names a class does not know are ignored, so the base takes none.
  virtual void AddAttrs(AttrList attrs) { (void)attrs; }

 protected:
  ConfigBase() = default;
};

}  // namespace configurator
}  // namespace kel
