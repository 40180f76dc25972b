#pragma once
// The prompts of a session profile (.vxsp), read as the plug-in reads a profile's prompts: the Content
// texts of the <item> children of the first <prompts> element (depth first, from the document element).
// Two item names have a meaning of their own: "loginPrompt" and "passwordPrompt" are what the telnet
// login dialogue waits for, and are no command prompts.
#include <string>
#include <vector>

#include "testcase/XmlTree.h"

namespace vantor_agent {

// A profile that cannot be read or is not well-formed XML; the text names the file and the line.
using ProfileError = XmlError;

struct PromptSet {
  std::vector<std::string> prompts;  // distinct and not blank, in document order
  std::string loginPrompt = "login:";
  std::string passwordPrompt = "assword:";

  // Reads the file at `path`; `name` is how texts call it (the path when empty). A profile without
  // <prompts> gives no prompts. Throws ProfileError.
  static PromptSet load(const std::string& path, const std::string& name = std::string());
  static PromptSet parse(const std::string& xml, const std::string& name);
};

}  // namespace vantor_agent
