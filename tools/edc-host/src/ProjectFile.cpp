#include "ProjectFile.h"

#include <set>

namespace edc_host {

std::vector<PropertySetting> ReadProperties(const YamlFile& file, const YAML::Node& map,
                                            const std::string& what) {
  std::vector<PropertySetting> out;
  // A missing section is undefined and a bare "options:" is null; both give an empty list, while
  // any other non-mapping is an error.
  if (!map.IsDefined() || map.IsNull()) return out;
  file.RequireMap(map, what);
  for (const auto& kv : map) {
    PropertySetting p;
    p.name = file.Scalar(kv.first, what + " key");
    // The position is that of the key, not the value, so a later error points at the property's
    // name.
    p.line = YamlFile::Line(kv.first);
    p.column = YamlFile::Column(kv.first);
    p.value = file.Value(kv.second, what + "." + p.name);
    out.push_back(std::move(p));
  }
  return out;
}

namespace {

PortInput ReadPort(const YamlFile& file, const YAML::Node& node, const std::string& what) {
  PortInput port;
  port.line = YamlFile::Line(node);
  // A port may be written as just its name, which leaves it active, or as a mapping that can
  // switch it off.
  if (node.IsScalar()) {
    port.name = node.Scalar();
  } else {
    file.RequireMap(node, what);
    file.CheckKeys(node, {"name", "active"}, what);
    if (!node["name"]) file.Fail(node, what + ": \"name\" is required");
    port.name = file.Scalar(node["name"], what + ".name");
    if (node["active"]) port.active = file.Bool(node["active"], what + ".active");
  }
  // Checked after both forms, so neither can bring in an empty name.
  if (port.name.empty()) file.Fail(node, what + ": the port name is empty");
  return port;
}

// The device's own properties as `edc-host classes core.ExternalDevice` shows them, beside the short keys.
constexpr std::pair<const char*, const char*> kDeviceKeys[] = {{"name", "Name"},
                                                               {"deviceType", "DeviceType"},
                                                               {"host", "HostName"},
                                                               {"enablePrivilege", "EnablePrivilege"},
                                                               {"privilegedPassword", "PrivilegedPassword"}};

// The value of a short key or of its property name; the error names them both when both are given.
YAML::Node DeviceKey(const YamlFile& file, const YAML::Node& node, const std::string& shortKey,
                     const std::string& what) {
  for (const auto& [key, property] : kDeviceKeys) {
    if (shortKey != key) continue;
    if (node[key] && node[property])
      file.Fail(node[property], what + ": give \"" + key + "\" or \"" + property + "\", not both");
    return node[key] ? node[key] : node[property];
  }
  return node[shortKey];
}

DeviceInput ReadDevice(const YamlFile& file, const YAML::Node& node, const std::string& what) {
  file.RequireMap(node, what);
  file.CheckKeys(node,
                 {"name", "class", "deviceType", "host", "enablePrivilege", "privilegedPassword", "ports",
                  "session", "Name", "DeviceType", "HostName", "EnablePrivilege", "PrivilegedPassword"},
                 what);
  const auto at = [&](const char* key) { return DeviceKey(file, node, key, what); };
  DeviceInput d;
  d.line = YamlFile::Line(node);
  d.column = YamlFile::Column(node);
  if (!at("name")) file.Fail(node, what + ": \"name\" is required");
  d.name = file.Scalar(at("name"), what + ".name");
  if (d.name.empty()) file.Fail(at("name"), what + ".name is empty");
  if (d.name.find('/') != std::string::npos)
    file.Fail(at("name"), what + ".name \"" + d.name + "\" must not contain \"/\"");
  if (d.name == "project") file.Fail(at("name"), what + ".name \"project\" is reserved for the project");
  if (node["class"]) d.className = file.Scalar(node["class"], what + ".class");
  if (at("deviceType")) {
    d.deviceType = file.Scalar(at("deviceType"), what + ".deviceType");
    d.deviceTypeLine = YamlFile::Line(at("deviceType"));
    d.deviceTypeColumn = YamlFile::Column(at("deviceType"));
  }
  if (at("host")) d.host = file.Scalar(at("host"), what + ".host");
  if (at("enablePrivilege")) d.enablePrivilege = file.Bool(at("enablePrivilege"), what + ".enablePrivilege");
  if (at("privilegedPassword"))
    d.privilegedPassword = file.Scalar(at("privilegedPassword"), what + ".privilegedPassword");
  if (const YAML::Node ports = node["ports"]; ports && !ports.IsNull()) {
    file.RequireSequence(ports, what + ".ports");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < ports.size(); ++i) {
      const std::string where = what + ".ports[" + std::to_string(i) + "]";
      PortInput port = ReadPort(file, ports[i], where);
      if (!seen.insert(port.name).second)
        file.Fail(ports[i], where + ": port \"" + port.name + "\" is listed twice");
      d.ports.push_back(port);
    }
  }
  if (const YAML::Node session = node["session"]; session) {
    d.hasSession = true;
    if (!session.IsNull()) {
      file.RequireMap(session, what + ".session");
      if (session["class"]) d.sessionClass = file.Scalar(session["class"], what + ".session.class");
      std::vector<PropertySetting> all = ReadProperties(file, session, what + ".session");
      for (auto& p : all)
        if (p.name != "class") d.session.push_back(std::move(p));
    }
  }
  return d;
}

}  // namespace

ProjectInput ReadProjectFile(const std::string& path, const Variables* variables) {
  YamlFile file = YamlFile::Load(path, "project");
  if (variables) file.ExpandVariables(*variables);
  const YAML::Node& root = file.Root();
  file.CheckKeys(root, {"settings", "options", "devices", "views"}, "the project");
  ProjectInput input;
  input.path = path;
  if (const YAML::Node settings = root["settings"]; settings && !settings.IsNull()) {
    file.RequireMap(settings, "settings");
    for (const auto& kv : settings) {
      const std::string key = file.Scalar(kv.first, "settings key");
      if (key.empty()) file.Fail(kv.first, "settings: empty key");
      input.settings.emplace_back(
          key, kv.second.IsNull() ? std::string() : file.Scalar(kv.second, "settings." + key));
    }
  }
  input.options = ReadProperties(file, root["options"], "options");
  input.views = ReadResultViews(file, root["views"]);
  if (const YAML::Node devices = root["devices"]; devices && !devices.IsNull()) {
    file.RequireSequence(devices, "devices");
    std::set<std::string> names;
    for (std::size_t i = 0; i < devices.size(); ++i) {
      const std::string where = "devices[" + std::to_string(i) + "]";
      DeviceInput d = ReadDevice(file, devices[i], where);
      if (!names.insert(d.name).second)
        file.Fail(DeviceKey(file, devices[i], "name", where),
                  where + ": device name \"" + d.name + "\" is used twice");
      input.devices.push_back(std::move(d));
    }
  }
  return input;
}

}  // namespace edc_host
