#pragma once
// framework.Project (0x3000): the root of a configuration. A newly created project becomes the current
// active project (before its mandatory children are made); deleting it clears that. Under the task hold.
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

class CProject : public CScriptable {
 public:
  static constexpr ClassId CLASS_ID = 0x3000;
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override;

  // The current active project, or null.
  static CProject* GetCurrentActiveInstance();
  static void SetCurrentActiveInstance(CProject* project);

  ~CProject() override;
};

}  // namespace framework
}  // namespace kel
