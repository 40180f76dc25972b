#pragma once
// The shell's part in the load and write configuration steps: the plug-in starts the file servers
// ("ftpSrv.exe", "tftpSrv.exe") from PATH, so the folder of edc-host, where the build puts them, goes first
// on PATH; in the embedded mode the servers listen on free loopback ports and the simulator is told where.
// Main thread, before the run starts.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "vantor_sim/FileTransfer.h"

namespace edc_host {

// Puts the folder of the running edc-host first on PATH.
void PutOwnFolderFirstOnPath();

// Sets EDC_FTP_LISTEN and EDC_TFTP_LISTEN to loopback: the port the user gave, else a free one. Returns the
// address the simulated device is to use; throws InputError for a setting off loopback.
vantor_sim::FileServerAddress ChooseLoopbackFileServers();

// What moved, for the report and the terminal.
nlohmann::ordered_json TransfersToJson(const std::vector<vantor_sim::TransferRecord>& transfers);
std::vector<std::string> TransferLines(const std::vector<vantor_sim::TransferRecord>& transfers);

}  // namespace edc_host
