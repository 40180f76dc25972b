#pragma once
// The mapping of one command type of a device type to its recorded test case, read from the type's
// CommandMap.xml. A child of its type config, rebuilt with every project and never saved. Used under the
// task hold.
#include <cstdint>
#include <string>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "frame/PropertyTable.h"
#include "frame/SessionTypes.h"
#include "library/ConfigBase.h"

namespace kel {
namespace configurator {

// Name, id constant, type, id, tags, enumeration, attributes (frame/PropertyTable.h).
#define EDC_COMMAND_CONFIG_PROPERTIES(VALUE, LIST)                                                     \
  VALUE(Command, PROP_COMMAND, uint8_t, 0x31004002, State(nullptr, "0"),                               \
        Enumeration("CommandTypeEnum", &CExternalDeviceOption::GetMetaClassStatic), {})                \
  VALUE(SessionType, PROP_SESSION_TYPE, uint8_t, 0x31004003, State(nullptr, "0"),                      \
        Enumeration("EnumSessionType", &SessionMetaClass), {})                                         \
  VALUE(HasFixedTestCase, PROP_HAS_FIXED_TEST_CASE, bool, 0x31004004, State(nullptr, "false"), {}, {}) \
  VALUE(TestCaseFileName, PROP_TEST_CASE_FILE_NAME, std::string, 0x31004005,                           \
        Config("Device Vantor Test Case", ""), {}, {})                                                 \
  VALUE(LastWriteTime, PROP_LAST_WRITE_TIME, uint64_t, 0x31004006,                                     \
        State("The Testcase's Last Write Time", "0"), {}, {})

class EDC_API CExternalDeviceCommandConfig : public ConfigBase {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31004000;
  static constexpr ::kel::framework::PropId REL_PARENT_CONFIG = 0x31004001;
  EDC_PROPERTY_MEMBERS(EDC_COMMAND_CONFIG_PROPERTIES)

  CExternalDeviceCommandConfig() = default;
  ~CExternalDeviceCommandConfig() override = default;

  // A "Command" element, attributes taken in document order: "type" (an unknown one deletes this object),
  // "sessionType", "template" (a test case that cannot be found ends the element) and "lastWriteTime".
  void AddAttrs(AttrList attrs) override;
  // The attributes AddAttrs acts on; any other name is ignored.
  enum class Attr { Type, SessionType, Template, LastWriteTime, Other };
  static Attr AttrOf(const std::string& name);
  // Where a relative test case is looked for (a type's folder), as a path and as the absolute path test
  // cases found there are stored below.
  struct Folder {
    std::string path;
    std::string absolute;
  };
  static Folder FolderAt(const std::string& path);
  // One attribute as AddAttrs takes it; false when it ends the element. `typeFolder` is the type's folder,
  // so that the reader of a whole command map works it out once for all its elements; null for the
  // parent's folder.
  bool ApplyAttr(Attr attr, const std::string& value, const Folder* typeFolder);
  // The folder of a type config's own test cases; a parent that is not one gives the test-case root.
  static std::string TypeFolderOf(::kel::framework::CScriptable* typeConfig);
  // Every change is told to the type config, whose mapping file it changes; a new command type also for
  // the type config's look-up of its commands by type.
  void OnPropertyModified(::kel::framework::Property& prop) override;

 private:
  bool ApplyType(const std::string& value);
  bool ApplyTemplate(const std::string& value, const Folder* typeFolder);
};

}  // namespace configurator
}  // namespace kel
