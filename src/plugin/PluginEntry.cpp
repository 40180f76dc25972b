// The plug-in's two entry points, exported under their plain names. By the time the host calls
// PluginRegister every meta-class is registered already (static initialisers at load).
#include "plugin/PluginEntry.h"

#include <cstdint>

#include "commands/ExternalDevicePortStatsStartCommand.h"
#include "commands/ExternalDevicePortStatsStopCommand.h"
#include "commands/ExternalDeviceSessionConnectCommand.h"
#include "commands/ExternalDeviceSessionDisconnectCommand.h"
#include "frame/Logging.h"
#include "frame/PluginResources.h"
#include "kelhost/ClearResultHandlerRegistry.h"
#include "kelhost/CommandStatusManager.h"
#include "kelhost/RelationManager.h"
#include "kelhost/ResourceFormatter.h"
#include "kelhost/ResourceManager.h"
#include "kelhost/ResultModule.h"
#include "kelhost/TagInfo.h"
#include "results/ClearResultHandlers.h"
#include "results/ConfiguratorResultsHandler.h"
#include "sessions/ExternalDeviceSession.h"

namespace kel {
namespace configurator {
namespace {

using ::kel::framework::TagEntry;

const TagEntry kCommandConfigMapTags[] = {{"name", "CommandConfigMap"},
                                          {"srcName", "CommandHandle"},
                                          {"dstName", "ConfigHandle"},
                                          {nullptr, nullptr}};

}  // namespace

int RegisterPlugin() {
  // 1. String resources.
  for (const PluginStringResource& r : kPluginStringResources)
    ::kel::framework::CResourceManager::Instance().AddStringResource(r.id, r.text);

  // 2. Announce the registration.
  EDC_LOG_INFO(::kel::framework::ResourceFormatter(RES_REGISTERING_PLUGIN).ToString());

  // 3. Start/stop pairs: true for the command that starts a state, false for the one that ends it.
  ::kel::framework::CCommandStatusManager& status = ::kel::framework::CCommandStatusManager::Instance();
  status.RegisterCommand(CExternalDeviceSession::CLASS_ID, CExternalDeviceSessionConnectCommand::CLASS_ID,
                         true);
  status.RegisterCommand(CExternalDeviceSession::CLASS_ID, CExternalDeviceSessionDisconnectCommand::CLASS_ID,
                         false);
  status.RegisterCommand(CExternalDeviceSession::CLASS_ID, CExternalDevicePortStatsStartCommand::CLASS_ID,
                         true);
  status.RegisterCommand(CExternalDeviceSession::CLASS_ID, CExternalDevicePortStatsStopCommand::CLASS_ID,
                         false);

  // 4. The relation type between a run-recorded-file command and its dummy device.
  ::kel::framework::CRelationManager::Instance().RegisterRelationType(::kel::framework::TagInfo(
      COMMAND_CONFIG_MAP_RELATION_TYPE_ID, "CommandConfigMap", kCommandConfigMapTags));

  // 5. The results handler; the module does not own the singleton.
  ::kel::framework::CResultModule::Instance().RegisterResultHandler(&CConfiguratorResultsHandler::Instance(),
                                                                    false);
  // 6. The clear-results callbacks, ports first.
  ::kel::framework::CClearResultHandlerRegistry::RegisterClearResultHandler(
      ::kel::framework::ClearResultHandler(&CEdcPortClearResultsHandler::ClearResults));
  ::kel::framework::CClearResultHandlerRegistry::RegisterClearResultHandler(
      ::kel::framework::ClearResultHandler(&CEdcCustomCmdClearResultsHandler::ClearResults));

  // 7.
  return 0;
}

int UnregisterPlugin() {
  // The handler's code goes with the library, so the module must not keep calling it.
  ::kel::framework::CResultModule::Instance().UnregisterResultHandler(
      &CConfiguratorResultsHandler::Instance());
  return 0;
}

}  // namespace configurator
}  // namespace kel

extern "C" {

EDC_PLUGIN_EXPORT int PluginRegister() { return ::kel::configurator::RegisterPlugin(); }

// Every other registration stays until the process ends.
EDC_PLUGIN_EXPORT int PluginUnregister() { return ::kel::configurator::UnregisterPlugin(); }

}  // extern "C"
