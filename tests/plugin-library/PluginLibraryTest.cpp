// The entry points as the host sees them: found by plain name in the built library. This suite links
// none of the plug-in's objects, so loading the library registers its meta-classes once.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

namespace kel {
namespace configurator {
namespace {

TEST(PluginLibrary, EntryPointsAreFoundByTheirPlainNames) {
  const std::string path = EDC_BINARY_DIR "/lib/libdevice_configurator.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  using Entry = int (*)();
  auto reg = reinterpret_cast<Entry>(dlsym(lib, "PluginRegister"));
  auto unreg = reinterpret_cast<Entry>(dlsym(lib, "PluginUnregister"));
  ASSERT_NE(reg, nullptr) << dlerror();
  ASSERT_NE(unreg, nullptr) << dlerror();
  EXPECT_EQ(reg(), 0);
  EXPECT_EQ(unreg(), 0);
  dlclose(lib);
}

// Hidden visibility: the registration steps behind PluginRegister are not part of the library's interface.
TEST(PluginLibrary, InternalFunctionsAreNotExported) {
  const std::string path = EDC_BINARY_DIR "/lib/libdevice_configurator.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW);
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_NE(dlsym(lib, "PluginRegister"), nullptr);
  EXPECT_EQ(dlsym(lib, "_ZN3kel12configurator14RegisterPluginEv"),
            nullptr);  // kel::configurator::RegisterPlugin()
  dlclose(lib);
}

}  // namespace
}  // namespace configurator
}  // namespace kel
