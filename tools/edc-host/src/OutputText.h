#pragma once
// Text helpers the file outputs share.
#include <cstdint>
#include <fstream>
#include <string>

namespace edc_host {

// Valid UTF-8: every malformed byte becomes U+FFFD, and the control characters that XML cannot hold
// (all below U+0020 except tab, newline and carriage return) become U+FFFD too.
std::string CleanText(const std::string& text);
// For XML and HTML text and attribute values (CleanText, then & < > " ' escaped).
std::string EscapeMarkup(const std::string& text);
// One CSV field (RFC 4180): quoted when it holds a comma, a quote, CR or LF, quotes doubled.
std::string CsvField(const std::string& text);
// "2026-12-18T19:58:39.123Z"
std::string IsoTime(int64_t ms);
// Writes the whole file, or throws std::runtime_error naming it.
void WriteTextFile(const std::string& path, const std::string& text);

}  // namespace edc_host
