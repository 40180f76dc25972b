#pragma once
// Writes every received message as one JSON object per line, flushed per line so that a reader sees each
// message as soon as it arrived. Thread-safe; owns its file.
#include <lynrpc/Wire.h>

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>

#include "vantor_sim/FileTransfer.h"

namespace vantor_sim {

class Recorder {
 public:
  // Throws std::runtime_error naming the file when it cannot be opened; a previous file is closed first.
  void open(const std::string& path, bool showSecrets);
  void close();
  bool isOpen() const;
  // Why the recording stopped short (a write or the final flush failed); empty while all was written.
  std::string error() const;
  void write(uint64_t connection, const lynrpc::wire::Frame& frame);
  // One line {"connection": N, "transfer": {...}} for a file the device moved or failed to move.
  void writeTransfer(const TransferRecord& transfer);

  // The line written for a frame, without the newline.
  static std::string line(uint64_t connection, const lynrpc::wire::Frame& frame, bool showSecrets);

 private:
  void writeLine(const std::string& text);

  mutable std::mutex m_mutex;
  std::ofstream m_out;
  bool m_showSecrets = false;
  std::string m_error;
};

}  // namespace vantor_sim
