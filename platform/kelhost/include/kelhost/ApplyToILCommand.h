#pragma once
// framework.ApplyToILCommand: applies the active project. Its run first runs the registered validators
// (errors fail the command with their messages), then the apply handlers, each for the objects of its
// class below the active project that are new or modified (or all, when registered so), in tree order.
// Processed objects end in state 3.
#include "kelhost/Command.h"

namespace kel {
namespace framework {

class CApplyToILCommand : public CCommand {
 public:
  static constexpr ClassId CLASS_ID = 0x8000;
  static const CMetaClass& GetMetaClassStatic();
  const CMetaClass& GetMetaClass() const override;

  void DoRun() override;
};

}  // namespace framework
}  // namespace kel
