// Narrow text to and from the library's text.
#include "library/XmlFileConfig.h"

#include <string>

#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace kel {
namespace configurator {

XmlCh::XmlCh(const std::string& text) : m_text(XMLString::transcode(text.c_str())) {}

XmlCh::~XmlCh() { XMLString::release(&m_text); }

std::string XmlToString(const XMLCh* text) {
  if (text == nullptr) return std::string();
  // ASCII is the same in every local code page; only other text needs the transcoder, which costs more
  // than the rest of a mapping file's reading.
  std::size_t length = 0;
  while (text[length] != 0 && text[length] < 0x80) ++length;
  if (text[length] == 0) return std::string(text, text + length);
  char* narrow = XMLString::transcode(text);
  std::string result = narrow != nullptr ? narrow : "";
  XMLString::release(&narrow);
  return result;
}

}  // namespace configurator
}  // namespace kel
