#include "ModelBuilder.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <stdexcept>

#include "InputError.h"
#include "NearestNames.h"
#include "PropertyAccess.h"
#include "SecretMask.h"
#include "Shell.h"
#include "kelhost/ExternalDevice.h"
#include "kelhost/ExternalDevicePort.h"
#include "kelhost/HandleRegistry.h"
#include "kelhost/KelSystem.h"
#include "kelhost/KelSystemConfiguration.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/Project.h"
#include "kelhost/ScriptableCreator.h"

namespace edc_host {

using kel::core::CExternalDevice;
using kel::core::CExternalDevicePort;
using kel::framework::CHandleRegistry;
using kel::framework::CMetaClass;
using kel::framework::CMetaClassManager;
using kel::framework::CMetaProperty;
using kel::framework::CProject;
using kel::framework::CScriptable;
using kel::framework::CScriptableCreator;
using kel::framework::ParentChild;
using kel::framework::PropertyType;

namespace {

// These classes are reached by name through the class manager, so a lookup can give null and each
// use has to allow for that.
const char kSessionClass[] = "ExternalDeviceSession";
const char kOptionClass[] = "ExternalDeviceOption";
const char kTypeClass[] = "ExternalDeviceTypeConfig";
const char kTypeProperty[] = "ExternalDeviceType";

// YAML spells booleans in more ways than the host reads.
std::string NormalizeBool(const std::string& text) {
  // "Yes" and "ON" become "true" and "Off" becomes "false". Any other text is returned in its
  // original spelling, so the property's own parser accepts or rejects it.
  std::string t(text);
  std::transform(t.begin(), t.end(), t.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (t == "yes" || t == "on" || t == "y") return "true";
  if (t == "no" || t == "off" || t == "n") return "false";
  return text;
}

// Gives the tail of an error message, such as " (members: A, B)", or nothing when the property has
// no enumeration.
std::string EnumMembers(const CMetaProperty& prop) {
  const kel::framework::MetaEnumerationInfo* e = prop.GetEnumeration();
  if (!e) return std::string();
  std::string list;
  for (const auto& entry : e->GetEntries()) list += (list.empty() ? "" : ", ") + entry.name;
  return " (members: " + list + ")";
}

const CMetaClass& ClassByName(const std::string& file, int line, int column, const std::string& name,
                              const std::string& mustBe) {
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(name);
  const CMetaClass* base = CMetaClassManager::Instance().GetClass(mustBe);
  if (!mc) {
    std::vector<std::string> known;
    for (const CMetaClass* c : CMetaClassManager::Instance().GetClasses())
      if (base && c->IsTypeOf(*base) && !c->IsAbstract()) known.push_back(c->GetName());
    throw InputError(file, line, column, "unknown class \"" + name + "\"" + DidYouMean(name, known));
  }
  if (base && !mc->IsTypeOf(*base))
    throw InputError(file, line, column, "class \"" + name + "\" is not a " + mustBe);
  if (mc->IsAbstract()) throw InputError(file, line, column, "class \"" + name + "\" is abstract");
  return *mc;
}

// Runs a host call and gives its exception a file position. An InputError passes unchanged, since
// it already carries its own, more exact position.
void SetOrFail(const std::string& file, int line, int column, const std::function<void()>& set) {
  try {
    set();
  } catch (const InputError&) {
    throw;
  } catch (const std::exception& e) {
    throw InputError(file, line, column, e.what());
  }
}

// The device types of the template library, as the options object read them when it joined.
std::vector<std::string> KnownDeviceTypes(const CScriptable* options) {
  std::vector<std::string> types;
  const CMetaClass* tc = CMetaClassManager::Instance().GetClass(kTypeClass);
  const CMetaProperty* tp = tc ? tc->FindProperty(kTypeProperty) : nullptr;
  // No options object or no type class gives an empty list, which makes CheckDeviceType refuse
  // every device that names a type.
  if (!options || !tp) return types;
  for (CScriptable* type : options->GetObjects(tc->GetClassId()))
    if (!type->IsDeleted()) types.push_back(type->GetAsString(tp->GetId()));
  std::sort(types.begin(), types.end());
  return types;
}

constexpr const char kLibraryFolder[] = "Templates/ExternalDevice/Quorvel/test_cases";

// A path as one word of sh.
std::string ShellWord(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A device of a type the library does not hold would connect with an unconfigured session.
void CheckDeviceType(const std::string& file, const DeviceInput& d, const std::vector<std::string>& known) {
  if (d.deviceType.empty() || std::find(known.begin(), known.end(), d.deviceType) != known.end()) return;
  std::string list;
  for (const std::string& t : known) list += (list.empty() ? "" : ", ") + t;
  std::string hint;
  // Only the built-in type: the data folder holds no library at all, most likely an empty --data-dir.
  if (known.empty() || known == std::vector<std::string>{"VMachine"}) {
    const std::string data = kel::framework::CKelSystem::GetApplicationCommonDataPath();
    hint = "; the data folder " + data + " holds no device types (" + kLibraryFolder +
           "/TYPE); copy the bundled library into it: cp -r " + ShellWord(ExamplesDir() + "/data/.") + " " +
           ShellWord(data);
  }
  throw InputError(file, d.deviceTypeLine, d.deviceTypeColumn,
                   "deviceType: the template library holds no device type \"" + d.deviceType + "\"" +
                       DidYouMean(d.deviceType, known) + " (known: " + (list.empty() ? "none" : list) + ")" +
                       hint);
}

}  // namespace

bool ParseHandle(const std::string& text, uint32_t& handle) {
  // Ten digits are enough for 4294967295, the largest handle, and keep stoull from overflowing.
  // 4294967296 also has ten digits and is refused by the range check below. `handle` is written
  // only on success.
  if (text.empty() || text.size() > 10 ||
      !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  const unsigned long long value = std::stoull(text);
  if (value > 0xFFFFFFFFull) return false;
  handle = static_cast<uint32_t>(value);
  return true;
}

void RefuseReadOnly(const std::string& file, const PropertySetting& setting, const CMetaProperty& prop) {
  // The plug-in alone keeps these (a session's status, a command's alias): a file that sets one would
  // make the report claim what never happened.
  if (prop.IsReadOnly())
    throw InputError(file, setting.line, setting.column, setting.name + ": the property is read-only");
}

void ApplySetting(const std::string& file, CScriptable& obj, const PropertySetting& setting,
                  const ModelBuilder* resolver) {
  const CMetaProperty* prop = nullptr;
  SetOrFail(file, setting.line, setting.column,
            [&] { prop = &FindPropertyByName(obj.GetMetaClass(), setting.name); });
  RefuseReadOnly(file, setting, *prop);
  const int line = setting.value.line ? setting.value.line : setting.line;
  const int column = setting.value.line ? setting.value.column : setting.column;
  if (prop->GetType() == PropertyType::Handle && resolver) {
    std::vector<uint32_t> handles;
    for (const std::string& name : setting.value.items) {
      if (setting.value.items.size() == 1 && name.empty() && prop->IsCollection()) break;
      CScriptable* target = resolver->Resolve(name);
      uint32_t handle = 0;
      if (target) {
        handles.push_back(target->GetObjectHandle());
      } else if (ParseHandle(name, handle)) {
        handles.push_back(handle);
      } else {
        throw InputError(file, line, column, UnknownObjectText(setting.name, name));
      }
    }
    SetOrFail(file, line, column, [&] { SetHandleProperty(obj, *prop, handles); });
    return;
  }
  std::vector<std::string> items = setting.value.items;
  if (prop->GetType() == PropertyType::Bool)
    for (auto& item : items) item = NormalizeBool(item);
  try {
    SetPropertyFromTexts(obj, *prop, items);
  } catch (const std::exception& e) {
    // The host's own text names the property by id; the user wants the type and what it takes.
    for (const std::string& item : items)
      if (const std::string problem = ValueProblem(*prop, item); !problem.empty())
        throw InputError(file, line, column, setting.name + ": " + problem);
    throw InputError(file, line, column,
                     setting.name + ": " + e.what() + (prop->IsEnum() ? EnumMembers(*prop) : std::string()));
  }
}

void ModelBuilder::Build(const ProjectInput& input, SecretMask& mask) {
  const std::string& file = input.path;
  // The keys must be in place before the project is created, because creating it already makes the
  // options object read the template library.
  for (const auto& kv : input.settings) kel::framework::KelSystemConfiguration::AddKey(kv.first, kv.second);

  // The options object is a mandatory child of the project: creating the project makes it join, which
  // reads the template library.
  CScriptable* project = CScriptableCreator::Create(CProject::GetMetaClassStatic(), nullptr);
  if (!project) throw std::runtime_error("the project could not be created");
  m_project = project->GetObjectHandle();
  CScriptable* options = nullptr;
  if (const CMetaClass* oc = CMetaClassManager::Instance().GetClass(kOptionClass)) {
    // Normally the project has created this child itself; it is created here only when absent. If
    // the class is not registered `options` stays null, which is an error only once the file sets
    // an option.
    options = project->GetObject(oc->GetClassId());
    if (!options) options = CScriptableCreator::Create(*oc, project);
  }
  const std::vector<std::string> knownTypes = KnownDeviceTypes(options);
  for (const DeviceInput& d : input.devices) {
    // Checked before the device is created, so an unknown type does not leave a half-configured
    // device in the project.
    CheckDeviceType(file, d, knownTypes);
    const CMetaClass& dc = ClassByName(file, d.line, d.column, d.className, "core.ExternalDevice");
    CScriptable* obj = nullptr;
    SetOrFail(file, d.line, d.column, [&] { obj = CScriptableCreator::Create(dc, project); });
    if (!obj) throw InputError(file, d.line, d.column, "device \"" + d.name + "\" could not be created");
    auto* device = dynamic_cast<CExternalDevice*>(obj);
    if (!device)
      throw InputError(file, d.line, d.column, "class \"" + d.className + "\" is not an external device");
    // The password is masked before it reaches the device, so that a log line written by one of
    // the setters already has it hidden.
    mask.Add(d.privilegedPassword);
    SetOrFail(file, d.line, d.column, [&] {
      device->SetName(d.name);
      device->SetDeviceType(d.deviceType);
      device->SetHostName(d.host);
      device->SetEnablePrivilege(d.enablePrivilege);
      device->SetPrivilegedPassword(d.privilegedPassword);
    });
    // Remembered under the name from the file as a shortcut for Device, which compares it with the
    // current name before using it.
    m_devices.emplace_back(d.name, device->GetObjectHandle());
    if (!d.ports.empty()) {
      std::vector<std::string> names;
      for (const PortInput& p : d.ports) names.push_back(p.name);
      // The ports must exist before their active flags can be set, and are then matched by name.
      // Column 0 leaves the column out of the message.
      SetOrFail(file, d.ports.front().line, 0, [&] { device->SetPortsInfo(names, {}); });
      for (const PortInput& p : d.ports)
        for (CExternalDevicePort* port : device->GetPorts())
          if (port->GetName() == p.name) port->SetActive(p.active);
    }
    if (!d.hasSession) continue;
    const CMetaClass& sc = ClassByName(file, d.line, d.column, d.sessionClass, kSessionClass);
    CScriptable* session = nullptr;
    // The session is created as a child of the device, after the device has its name, type and
    // host. The host may refuse it by returning null, which is handled apart from an exception.
    SetOrFail(file, d.line, d.column, [&] { session = CScriptableCreator::Create(sc, device); });
    if (!session)
      throw InputError(file, d.line, d.column, "the session of device \"" + d.name + "\" was refused");
    for (const PropertySetting& s : d.session) {
      // Secret values go into the mask before ApplySetting, for the same reason as the password
      // above.
      if (SecretMask::IsSecretName(s.name))
        for (const auto& item : s.value.items) mask.Add(item);
      PropertySetting named = s;
      // The file may spell the key "name", but the property is "Name"; the change is made on a
      // copy.
      if (named.name == "name") named.name = "Name";
      ApplySetting(file, *session, named, nullptr);
      // The plug-in keeps session names unique and sets a taken one back.
      if (named.name == "Name" && session->GetName() != named.value.items.front())
        throw InputError(file, named.value.line, named.value.column,
                         "session name \"" + named.value.items.front() + "\" is taken by another session");
    }
  }
  // The options come last, so that the devices' assistants see them as a change and send the
  // environment to the Device Vantor at the first apply.
  for (const PropertySetting& s : input.options) {
    if (!options) throw InputError(file, s.line, s.column, "the plug-in has no options object");
    if (SecretMask::IsSecretName(s.name))
      for (const auto& item : s.value.items) mask.Add(item);
    ApplySetting(file, *options, s, nullptr);
  }
}

// Treats an object marked as deleted like one that is gone, although the registry may still hold
// it.
CScriptable* ModelBuilder::Find(uint32_t handle) const {
  CScriptable* obj = CHandleRegistry::Instance().Find(handle);
  return obj && !obj->IsDeleted() ? obj : nullptr;
}

CScriptable* ModelBuilder::Project() const { return Find(m_project); }

CScriptable* ModelBuilder::Device(const std::string& name) const {
  for (const auto& d : m_devices)
    if (d.first == name) {
      CScriptable* obj = Find(d.second);
      // The stored name must still be the current one: after a rename from A to B, asking for A
      // must not return the device now called B, and B is found by the search below.
      if (obj && obj->GetName() == name) return obj;
    }
  // Renamed or added later: look among the project's devices by their current name.
  if (CScriptable* project = Project())
    for (CScriptable* obj : project->GetObjects(CExternalDevice::CLASS_ID))
      if (obj->GetName() == name && !obj->IsDeleted()) return obj;
  return nullptr;
}

std::string UnknownObjectText(const std::string& what, const std::string& name) {
  return what + ": no object named \"" + name +
         "\" (use project, a device, a session, device/port or a handle number)";
}

// Tries the project, devices, sessions, device/port and then any other object, and returns the
// first match. The order decides when names clash: a device hides a session of the same name, and
// "project" hides both. Null means not found or ambiguous.
CScriptable* ModelBuilder::Resolve(const std::string& name) const {
  CScriptable* project = Project();
  if (!project) return nullptr;
  if (name == "project") return project;
  if (CScriptable* device = Device(name)) return device;
  const CMetaClass* sc = CMetaClassManager::Instance().GetClass(kSessionClass);
  for (CScriptable* device : project->GetObjects(CExternalDevice::CLASS_ID)) {
    if (!sc) break;
    for (CScriptable* session : device->GetObjects(sc->GetClassId()))
      if (session->GetName() == name && !session->IsDeleted()) return session;
  }
  const std::size_t slash = name.find('/');
  if (slash != std::string::npos) {
    if (CScriptable* device = Device(name.substr(0, slash))) {
      const std::string portName = name.substr(slash + 1);
      for (CScriptable* port : device->GetObjects(CExternalDevicePort::CLASS_ID))
        if (port->GetName() == portName && !port->IsDeleted()) return port;
    }
    // A name with a slash ends here, so an object whose own name contains one is not found by the
    // general search below.
    return nullptr;
  }
  // Any other object of the project, when its name is unique.
  CScriptable* found = nullptr;
  for (CScriptable* obj : ProjectObjects()) {
    if (obj->GetName() != name) continue;
    // A second object of the same name makes the reference ambiguous, and null is returned instead
    // of an arbitrary choice.
    if (found) return nullptr;
    found = obj;
  }
  return found;
}

// A weaker test than Resolve: "dev1/port9" is accepted as soon as dev1 exists, even if it has no
// such port at the moment.
bool ModelBuilder::MayResolve(const std::string& name) const {
  if (Resolve(name)) return true;
  const std::size_t slash = name.find('/');
  return slash != std::string::npos && Device(name.substr(0, slash)) != nullptr;
}

CScriptable* ModelBuilder::ResolveNameOrHandle(const std::string& name) const {
  if (CScriptable* obj = Resolve(name)) return obj;
  uint32_t handle = 0;
  // The handle is looked up in the registry and not in the project's tree, so it can also reach
  // objects that ProjectObjects does not list.
  return ParseHandle(name, handle) ? Find(handle) : nullptr;
}

std::vector<CScriptable*> ModelBuilder::ProjectObjects() const {
  std::vector<CScriptable*> out;
  // Walks depth first and adds a parent before its children, so the project comes first. A deleted
  // child is left out together with everything below it.
  std::function<void(CScriptable*)> walk = [&](CScriptable* obj) {
    out.push_back(obj);
    for (CScriptable* child : obj->GetObjects(kel::framework::NULL_CLASS_ID, ParentChild))
      if (!child->IsDeleted()) walk(child);
  };
  // Without a live project the list is empty.
  if (CScriptable* project = Project()) walk(project);
  return out;
}

}  // namespace edc_host
