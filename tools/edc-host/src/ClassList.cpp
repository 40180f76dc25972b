/*
 * Prints meta-class descriptions to the console as plain text. ListClasses picks the classes,
 * either by filtering the whole registry or by looking up the given names, and passes each to
 * Describe. Describe writes a head line and then one line per property. The caller's flag decides
 * whether the properties inherited from the framework are left out.
 */
#include "ClassList.h"

#include "Console.h"
#include "kelhost/Command.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/PassFailCommand.h"

namespace edc_host {

using kel::framework::CCommand;
using kel::framework::CMetaClass;
using kel::framework::CMetaClassManager;
using kel::framework::CMetaProperty;

namespace {

// The command machinery's own properties say nothing about what a command does.
bool IsFrameworkProperty(const CMetaProperty& p) {
  const CMetaClass* owner = p.GetOwner();
  // Searching backwards from position 0 makes this a prefix test. A property without an owner
  // counts as the command's own and is shown.
  return owner && owner->GetName().rfind("framework.", 0) == 0;
}

void Describe(const CMetaClass& mc, bool skipFramework, Console& console) {
  std::string head = mc.GetName();
  if (!mc.GetDisplayName().empty()) head += "  \"" + mc.GetDisplayName() + "\"";
  if (mc.IsAbstract()) head += "  (abstract)";
  console.Out(head);
  for (const CMetaProperty* p : mc.GetAllProperties()) {
    if (skipFramework && IsFrameworkProperty(*p)) continue;
    std::string line = "    " + p->GetName() + "  " + kel::framework::PropertyTypeName(p->GetType());
    if (p->IsCollection()) line += " list";
    if (!p->GetDefaultText().empty()) line += "  default " + p->GetDefaultText();
    if (p->IsReadOnly()) line += "  read-only";
    // An enumeration ends the line with its entries, such as "one of A, B".
    if (const auto* e = p->IsEnum() ? p->GetEnumeration() : nullptr) {
      std::string members;
      for (const auto& entry : e->GetEntries()) members += (members.empty() ? "" : ", ") + entry.name;
      line += "  one of " + members;
    }
    console.Out(line);
  }
}

}  // namespace

int ListClasses(const std::vector<std::string>& names, Console& console) {
  if (names.empty()) {
    // A class with a dot in its name is left out of this listing but can still be asked for by
    // name.
    for (const CMetaClass* mc : CMetaClassManager::Instance().GetClasses())
      if (mc->IsTypeOf(CCommand::CLASS_ID) && !mc->IsAbstract() &&
          mc->GetName().find('.') == std::string::npos)
        Describe(*mc, true, console);
    return 0;
  }
  for (const std::string& name : names) {
    const CMetaClass* mc = CMetaClassManager::Instance().GetClass(name);
    // Names are handled in order, so the classes before an unknown one are already printed when 2
    // is returned.
    if (!mc) {
      console.Err("edc-host: unknown class \"" + name + "\"");
      return 2;
    }
    Describe(*mc, false, console);
  }
  return 0;
}

}  // namespace edc_host
