#pragma once
// Builds the host model from a project file: the project (its options object joins it), each device with
// its ports and session, then the options object's properties. Also resolves object names as the
// sequence uses them: "project", a device name, a session name, "device/port", any other object of the
// project by its unique name, or a handle number. Under the task hold; objects are re-found by handle on
// every lookup, so objects deleted meanwhile are never touched.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProjectFile.h"
#include "kelhost/MetaProperty.h"
#include "kelhost/Scriptable.h"

namespace edc_host {

class SecretMask;

class ModelBuilder {
 public:
  // Throws InputError naming the project file's line for a bad class, property or value.
  void Build(const ProjectInput& input, SecretMask& mask);

  kel::framework::CScriptable* Project() const;
  // The object a name stands for now, or null.
  kel::framework::CScriptable* Resolve(const std::string& name) const;
  // True when the name could stand for an object later in the run: it resolves now, or it is
  // "device/port" of a known device (ports come and go with the port commands).
  bool MayResolve(const std::string& name) const;
  // Resolve, else the live object of a handle number.
  kel::framework::CScriptable* ResolveNameOrHandle(const std::string& name) const;

  // Every object of the project tree, depth first, parents before children.
  std::vector<kel::framework::CScriptable*> ProjectObjects() const;

 private:
  kel::framework::CScriptable* Find(uint32_t handle) const;
  kel::framework::CScriptable* Device(const std::string& name) const;

  uint32_t m_project = 0;
  std::vector<std::pair<std::string, uint32_t>> m_devices;  // in file order
};

// The error for a name that stands for no object, `what` saying where it was given.
std::string UnknownObjectText(const std::string& what, const std::string& name);

// A handle number given as text ("12345"); false for anything else or a value beyond 32 bits.
bool ParseHandle(const std::string& text, uint32_t& handle);

// Throws InputError at the setting's line when the property is read-only: files set none of those.
void RefuseReadOnly(const std::string& file, const PropertySetting& setting,
                    const kel::framework::CMetaProperty& prop);

// Sets one property of an object from a file's value; `resolve` gives the handle properties' objects.
// Throws InputError at the setting's line, also for a read-only property.
void ApplySetting(const std::string& file, kel::framework::CScriptable& obj, const PropertySetting& setting,
                  const ModelBuilder* resolver);

}  // namespace edc_host
