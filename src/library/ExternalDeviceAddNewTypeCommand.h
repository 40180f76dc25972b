#pragma once
// Adds a device type to the template library: its folder, its session profiles, optionally a copy of
// another type, and its type config. Made by the host's sequencer and run under the task hold.
#include <string>
#include <vector>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "kelhost/CollectionProperty.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_ADD_NEW_TYPE_COMMAND_PROPERTIES(VALUE, LIST)                                                   \
  VALUE(ExternalDeviceType, PROP_EXTERNAL_DEVICE_TYPE, std::string, 0x31036001,                            \
        Sparse("External Device Type", "", "1", "input", "none"), {}, {})                                  \
  VALUE(InheritFrom, PROP_INHERIT_FROM, std::string, 0x31036002,                                           \
        Sparse("External Device Type Which This New Type Inherit From", "", "1", "input", "none"), {}, {}) \
  LIST(SessionProfileRef, PROP_SESSION_PROFILE_REF, std::string, 0x31036003,                               \
       Sparse("Session profile reference", "", "0", "input", "none"), {}, {})

class EDC_API CExternalDeviceAddNewTypeCommand : public ::kel::framework::CCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31036000;
  EDC_PROPERTY_MEMBERS(EDC_ADD_NEW_TYPE_COMMAND_PROPERTIES)

  CExternalDeviceAddNewTypeCommand() = default;
  ~CExternalDeviceAddNewTypeCommand() override = default;

  // Refuses an empty or existing type, a type or inherited type that is no folder name inside the library,
  // a type named like one of the library's own files, longer than its file system takes or taken by a
  // file, a missing inherited type and a missing session profile.
  bool Validate(::kel::framework::CBaseValidationContext& ctx) override;

 protected:
  // The type config, the folder, the profiles, the inherited files and mappings, the sync of the new
  // type, then the mapping files. What can be checked is checked before anything is made; a step that
  // fails after that takes back the type config, the folder and the profiles the run made or changed.
  void DoRun() override;

 private:
  bool Refuse(::kel::framework::CBaseValidationContext& ctx, int line, const std::string& text);
  // Throws CCommandErrorException when a file the run writes or copies is missing or a link out of the
  // library. Gives back the inherited type's files to copy.
  std::vector<std::string> CheckBeforeMaking(const std::string& type, const std::string& from);
  void Inherit(const std::string& type, const std::string& from, const std::vector<std::string>& files);
};

}  // namespace configurator
}  // namespace kel
