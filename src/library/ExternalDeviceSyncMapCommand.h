#pragma once
// Brings the recorded test cases and session profiles that the device types point at into the template
// library: a changed test case is copied into its type's folder with its session-profile reference
// pointed at the type's own profile, and the prompts of changed session profiles are merged into the
// type's telnet or SSH profile. The run does this for every type, then writes the mapping files, which
// keep the recorded times across restarts. Made by the host's sequencer and run under the task hold; the
// static operations are also used by the add-type command.
#include <set>
#include <string>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "frame/Export.h"
#include "frame/MetaRegistrar.h"
#include "kelhost/Command.h"

namespace kel {
namespace configurator {

class EDC_API CExternalDeviceSyncMapCommand : public ::kel::framework::CCommand {
  EDC_DECLARE_META_CLASS()

 public:
  static constexpr ::kel::framework::ClassId CLASS_ID = 0x31035000;

  CExternalDeviceSyncMapCommand() = default;
  ~CExternalDeviceSyncMapCommand() override = default;

  // The session type a test case or profile was made with, from its first line holding
  // "<sessionProperties type=" (only the first 1023 characters of a line are seen): TELNET, SSH, or -1.
  static int ParseSessionType(const std::string& file);
  // Copies the changed recorded test cases of a type into its folder and records their times and
  // session types.
  static void SyncTestcase(const std::string& deviceType);
  // Merges the changed session profiles a type lists into its telnet and SSH profiles, and records
  // their times.
  static void SyncSessionProfile(const std::string& deviceType);
  // Adds the prompts of `sources` that `target` lacks to `target`, numbered on from its highest prompt,
  // and writes it back. Throws CCommandErrorException when the target cannot be written, and before
  // reading anything when the target or a source in the library is a link leading out of it.
  static void SyncSessionProfileType(const std::string& target, const std::set<std::string>& sources);

 protected:
  void DoRun() override;

 private:
  // The first element of that name in document order at or below `node`.
  static bool SeekNode(xercesc::DOMNode* node, const std::string& name, xercesc::DOMElement*& out);
  // An item's "name" attribute and the text of its first "Content" child; false without one.
  static bool GetItemContent(xercesc::DOMNode* node, std::string& name, std::string& content);
  // The contents of the items of a "prompts" element and the highest "prompt" + number among their names.
  static bool GetPromptSet(xercesc::DOMElement* element, std::set<std::string>& contents, int& highest);
};

}  // namespace configurator
}  // namespace kel
