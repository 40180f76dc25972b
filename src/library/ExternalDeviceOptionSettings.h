#pragma once
// The settings keys, library folders and texts that the options object's files share
// (ExternalDeviceOption*.cpp only).
namespace kel {
namespace configurator {
namespace option_settings {

// edcconfig.ini: section and key of the Device Vantor application and of the Tcl library.
inline constexpr char kSettingsSection[] = "DeviceConfigurator";
inline constexpr char kSettingsAppKey[] = "dcApplication";
inline constexpr char kSettingsTclSection[] = "system";
inline constexpr char kSettingsTclKey[] = "tclLibraryPath";
// The host's system configuration keys of the same two settings.
inline constexpr char kConfigAppKey[] = "DeviceConfigurator.dcApplication";
inline constexpr char kConfigTclKey[] = "system.tclLibraryPath";
// Below the host's common data folder.
inline constexpr char kTestCaseRoot[] = "/Templates/ExternalDevice/Quorvel/test_cases";
inline constexpr char kSessionProfileFolder[] = "/Quorvel/session_profiles";
inline constexpr char kScriptLibrary[] = "/Templates/ExternalDevice/EDCScript";

}  // namespace option_settings
}  // namespace configurator
}  // namespace kel
