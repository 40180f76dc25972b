#pragma once
// The project file: host settings, options-object properties and the devices with their ports and
// sessions. Parsing checks the shape only; property names and values are checked against the plug-in's
// meta-data when the project is built.
#include <string>
#include <utility>
#include <vector>

#include "ResultViews.h"
#include "YamlSupport.h"

namespace edc_host {

// A property given by name, with its place in the file.
struct PropertySetting {
  std::string name;
  SourceValue value;
  int line = 0;
  int column = 0;
};

struct PortInput {
  std::string name;
  bool active = true;
  int line = 0;
};

struct DeviceInput {
  std::string name;
  std::string className = "core.ExternalDevice";
  std::string deviceType;  // empty: none given
  int deviceTypeLine = 0;
  int deviceTypeColumn = 0;
  std::string host;
  bool enablePrivilege = false;
  std::string privilegedPassword;
  std::vector<PortInput> ports;
  bool hasSession = false;
  std::string sessionClass = "ExternalDeviceSession";
  std::vector<PropertySetting> session;
  int line = 0;
  int column = 0;
};

struct ProjectInput {
  std::string path;
  std::vector<std::pair<std::string, std::string>> settings;
  std::vector<PropertySetting> options;
  std::vector<DeviceInput> devices;
  std::vector<ResultViewInput> views;
};

// Throws InputError. With `variables`, their "${NAME}" in the values are replaced.
ProjectInput ReadProjectFile(const std::string& path, const Variables* variables = nullptr);

// The properties of a mapping, in file order.
std::vector<PropertySetting> ReadProperties(const YamlFile& file, const YAML::Node& map,
                                            const std::string& what);

}  // namespace edc_host
