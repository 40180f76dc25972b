// Narrow text to and from the library's text.
#include "library/XmlFileConfig.h"

#include <string>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

namespace kel {
namespace configurator {

XmlCh::XmlCh(const std::string& text) : m_text(nullptr) {
  // ASCII widens as it is in every local code page; the transcoder is for the rest. Like the transcoder
  // this takes the text up to its first NUL.
  const char* narrow = text.c_str();
  std::size_t length = 0;
  while (narrow[length] != 0 && static_cast<unsigned char>(narrow[length]) < 0x80) ++length;
  if (narrow[length] != 0) {
    m_text = XMLString::transcode(narrow);
    return;
  }
  m_text = static_cast<XMLCh*>(XMLPlatformUtils::fgMemoryManager->allocate((length + 1) * sizeof(XMLCh)));
  for (std::size_t i = 0; i <= length; ++i) m_text[i] = static_cast<XMLCh>(narrow[i]);
}

XmlCh::~XmlCh() { XMLString::release(&m_text); }

std::string XmlToString(const XMLCh* text) {
  std::string result;
  AssignXmlText(result, text);
  return result;
}

void AssignXmlText(std::string& out, const XMLCh* text) {
  if (text == nullptr) {
    out.clear();
    return;
  }
  // ASCII is the same in every local code page; only other text needs the transcoder, which costs more
  // than the rest of a mapping file's reading. Short texts are narrowed in one pass.
  char narrowed[128];
  std::size_t length = 0;
  while (length < sizeof narrowed && text[length] != 0 && text[length] < 0x80) {
    narrowed[length] = static_cast<char>(text[length]);
    ++length;
  }
  if (length < sizeof narrowed && text[length] == 0) {
    out.assign(narrowed, length);
    return;
  }
  while (text[length] != 0 && text[length] < 0x80) ++length;
  if (text[length] == 0) {
    out.resize(length);
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>(text[i]);
    return;
  }
  char* narrow = XMLString::transcode(text);
  out.assign(narrow != nullptr ? narrow : "");
  XMLString::release(&narrow);
}

}  // namespace configurator
}  // namespace kel
