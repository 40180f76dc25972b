/*
 * Sets up and takes down a host project whose devices talk to an in-process simulator. MakeRoot
 * aims the host's template, data and install paths into a temporary folder, and StartProject and
 * the Write helpers fill the data part of it. StartProject then starts the simulator, publishes
 * its endpoint in the configuration and creates the project under which AddSession puts devices.
 * TearDown undoes this through the handles kept along the way, and clears the process-wide
 * settings so that the next test starts without them.
 */
#include "support/SimulatorFixture.h"

#include <filesystem>

#include "plugin/PluginEntry.h"
#include "support/Wait.h"

namespace edc_test_support {

void SimulatorFixture::MakeRoot() {
  using kel::framework::CKelSystem;
  CKelSystem::SetTemplateRootPath(m_root.Path("templates"));
  CKelSystem::SetApplicationCommonDataPath(m_root.Path("data"));
  CKelSystem::SetApplicationInstallPath(m_root.Path("install/bin"));
  m_root.MakeDir("templates/ExternalDevice");
}

void SimulatorFixture::StartProject() {
  for (const char* name : {"telnetconnection.vxtc", "sshconnection.vxtc", "stopconnection.vxtc"})
    Write(std::string("Templates/ExternalDevice/EDCScript/Vexor/") + name, "fixed\n");

  sim.start();
  kel::framework::KelSystemConfiguration::AddKey("DeviceConfigurator.vantorEndpoint", sim.endpoint());
  // A failed ASSERT leaves only this function, not the test that called it, so project can still
  // be null when the caller goes on.
  ASSERT_EQ(PluginRegister(), 0);  // the string resources
  project = kel::framework::CScriptableCreator::Create(kel::framework::CProject::CLASS_ID);
  ASSERT_NE(project, nullptr);
  m_projectHandle = project->GetObjectHandle();
}

void SimulatorFixture::TearDown() {
  // Newest first. Handles are looked up again instead of keeping pointers, so a command that is
  // already gone is skipped.
  for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it) {
    kel::framework::CScriptable* obj = kel::framework::CHandleRegistry::FindObject(*it);
    if (obj != nullptr) obj->MarkDelete();
  }
  if (kel::framework::CScriptable* p = kel::framework::CHandleRegistry::FindObject(m_projectHandle))
    p->MarkDelete();
  kel::framework::CProject::SetCurrentActiveInstance(nullptr);
  {
    // The task hold is given up just for the length of stop(), so that a thread waiting for it can
    // go on; the end of the block takes it back.
    kel::framework::CCtmReverseLock unhold;
    sim.stop();
  }
  kel::framework::KelSystemConfiguration::Clear();
  kel::framework::CKelSystem::ResetPaths();
}

std::string SimulatorFixture::TypeFolder(const std::string& type) const {
  return m_root.Path(std::string("data/") + kTestCaseRoot + "/" + type);
}

kel::configurator::CExternalDeviceSession* SimulatorFixture::AddSession(const std::string& type) {
  auto* device = kel::framework::CScriptableCreator::CreateT<kel::core::CExternalDevice>(project);
  EXPECT_NE(device, nullptr);
  if (device == nullptr) return nullptr;
  device->SetDeviceType(type);
  // Counting up before use ends the first device's host name in .1 and the second's in .2, so
  // devices of one test don't share one.
  device->SetHostName("192.0.2." + std::to_string(++m_devices));
  auto* session =
      kel::framework::CScriptableCreator::CreateT<kel::configurator::CExternalDeviceSession>(device);
  EXPECT_NE(session, nullptr);
  return session;
}

void SimulatorFixture::WriteAliases(const std::string& entries) const {
  Write(std::string(kTestCaseRoot) + "/CommandAliasConfig.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n" + entries + "</Configuration>\n");
}

void SimulatorFixture::WriteType(const std::string& type,
                                 const std::vector<std::pair<std::string, std::string>>& map) const {
  // Names go into the attributes unescaped, so they must not contain quotes, ampersands or angle
  // brackets.
  std::string body;
  for (const auto& [command, file] : map) {
    body += "  <Command type=\"" + command + "\" template=\"./" + file + "\"/>\n";
    Write(std::string(kTestCaseRoot) + "/" + type + "/" + file, "recorded\n");
  }
  Write(std::string(kTestCaseRoot) + "/" + type + "/CommandMap.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Configuration>\n" + body + "</Configuration>\n");
}

bool SimulatorFixture::WaitUntil(const std::function<bool()>& done) {
  // The condition itself is checked with the hold taken; just the pause gives it up.
  return edc_test_support::WaitUntil(done, kWaitLimit, [] {
    kel::framework::CCtmReverseLock unhold;
    PauseBriefly();
  });
}

void SimulatorFixture::Write(const std::string& rel, const std::string& text) const {
  m_root.Write("data/" + rel, text);
}

}  // namespace edc_test_support
