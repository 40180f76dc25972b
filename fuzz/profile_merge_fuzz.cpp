// The session-profile merge on arbitrary profiles: the bytes up to the first NUL are the target profile,
// the rest a source profile. Properties: a target that parsed still parses after the merge, and nothing
// outside the files reaches it (the same result whether or not a local file that outside references name
// exists).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "ProfileFuzzSupport.h"
#include "library/ExternalDeviceSyncMapCommand.h"

using namespace kel::configurator;

namespace {

constexpr char kCanaryFile[] = "/tmp/edc-fuzz-canary.txt";
constexpr char kCanary[] = "EDCCANARY";

// Merges into a fresh copy of the target; the merged file's bytes, or "!" when the merge threw.
std::string Merge(const std::string& target, const std::string& source) {
  const std::string targetFile = edc_fuzz::ScratchDir() + "/common_ssh_Lab1.vxsp";
  const std::string sourceFile = edc_fuzz::ScratchDir() + "/user.vxsp";
  edc_fuzz::WriteFile(targetFile, target);
  edc_fuzz::WriteFile(sourceFile, source);
  try {
    CExternalDeviceSyncMapCommand::SyncSessionProfileType(targetFile, {sourceFile});
  } catch (const std::exception&) {
    return "!";
  }
  return edc_fuzz::ReadFile(targetFile);
}

bool Parses(const std::string& text) {
  const std::string file = edc_fuzz::ScratchDir() + "/check.vxsp";
  edc_fuzz::WriteFile(file, text);
  XmlFileConfig config;
  return edc_fuzz::ParseProfile(config, file) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  edc_fuzz::StartProfileTarget();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string target = input.substr(0, split);
  const std::string source = split == std::string::npos ? std::string() : input.substr(split + 1);

  std::filesystem::remove(kCanaryFile);
  const std::string without = Merge(target, source);
  edc_fuzz::WriteFile(kCanaryFile, kCanary);
  const std::string with = Merge(target, source);
  if (with != without) edc_fuzz::Broken("an outside file reached the merged profile");
  if (with == "!" || with == target) return 0;
  // The merge wrote the target: it reads again.
  if (Parses(target) && !Parses(with)) edc_fuzz::Broken("a merged profile does not parse");
  return 0;
}
