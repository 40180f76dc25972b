#pragma once
#include <cstdint>
#include <string>

namespace vantor_sim {

// "host:port" or "[v6]:port" into its parts; false when the text is not one.
bool SplitEndpoint(const std::string& text, std::string& host, uint16_t& port);

}  // namespace vantor_sim
