#pragma once
// Text helpers the file outputs share.
#include <cstdint>
#include <string>

namespace edc_host {

// Valid UTF-8 that XML 1.0 and HTML take: every malformed byte (a lone surrogate among them) becomes
// U+FFFD, and so does every character XML cannot hold or HTML counts as a control (below U+0020 except
// tab, newline and carriage return; U+007F to U+009F; U+FFFE and U+FFFF).
std::string CleanText(const std::string& text);
// For XML and HTML text and attribute values (CleanText, then & < > " ' escaped).
std::string EscapeMarkup(const std::string& text);
// One CSV field (RFC 4180): quoted when it holds a comma, a quote, CR or LF, quotes doubled. A field that
// begins with = + - @, a tab or CR, and is not a plain number, gets a leading ' so that a spreadsheet does
// not take it for a formula.
std::string CsvField(const std::string& text);
// "2026-12-18T19:58:39.123Z"
std::string IsoTime(int64_t ms);

}  // namespace edc_host
