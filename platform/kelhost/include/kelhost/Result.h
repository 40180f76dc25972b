#pragma once
// framework.Result (0x7000, abstract): the base of result objects. Results hang under their owner as
// children and as result children (relation type ResultChild, id 2). Clear resets every property declared
// by framework.Result and its subclasses to its default, except those carrying IsPropertyResettable = false.
#include "kelhost/Scriptable.h"

namespace kel {
namespace framework {

class CResult : public CScriptable {
 public:
  static constexpr ClassId CLASS_ID = 0x7000;
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override;

  void Clear();
};

}  // namespace framework
}  // namespace kel
