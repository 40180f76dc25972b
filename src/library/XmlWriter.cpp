// Making and writing documents: CreateNewDoc, SaveDoc, the attribute order of mapping-file elements and
// the writer that keeps it.
#include "library/XmlFileConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "frame/Logging.h"
#include "kelhost/Exceptions.h"
#include "library/XmlFileConfigInternal.h"

using namespace xercesc;

namespace kel {
namespace configurator {

namespace {

// Sets a writer parameter only where the writer accepts that value.
void SetIfPossible(DOMConfiguration* config, const XMLCh* name, bool value) {
  if (config->canSetParameter(name, value)) config->setParameter(name, value);
}

const XMLCh kAttributeOrderKey[] = {'e', 'd', 'c', '-', 'o', 'r', 'd', 'e', 'r', 0};

const char* const* AttributeOrderOf(const DOMNode* node) {
  return static_cast<const char* const*>(node->getUserData(kAttributeOrderKey));
}

bool HasOrderedElement(const DOMNode* node) {
  for (const DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    if (child->getNodeType() == DOMNode::ELEMENT_NODE &&
        (AttributeOrderOf(child) || HasOrderedElement(child))) {
      return true;
    }
  }
  return false;
}

// Writes documents whose elements carry an attribute order, in the library's pretty-printed layout: the
// declaration, one element per line indented by two blanks, a blank line around first-level elements.
class OrderedWriter {
 public:
  explicit OrderedWriter(XMLFormatTarget* target)
      : m_out("UTF-8", "1.0", target, XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef) {}

  void Write(const DOMDocument* doc) {
    Raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n");
    if (doc->getDocumentElement() != nullptr) WriteElement(doc->getDocumentElement(), 0);
    Raw("\n");
  }

 private:
  void Raw(const std::string& text) { m_out << XMLFormatter::NoEscapes << XmlCh(text).get(); }

  void Attribute(const DOMAttr* attr) {
    m_out << XMLFormatter::NoEscapes << XmlCh(" ").get() << attr->getName() << XmlCh("=\"").get();
    m_out << XMLFormatter::AttrEscapes << attr->getValue();
    m_out << XMLFormatter::NoEscapes << XmlCh("\"").get();
  }

  void WriteElement(const DOMElement* element, int level) {
    m_out << XMLFormatter::NoEscapes << XmlCh("<").get() << element->getTagName();
    const DOMNamedNodeMap* attrs = element->getAttributes();
    const char* const* order = AttributeOrderOf(element);
    std::vector<const DOMNode*> written;
    for (const char* const* name = order; name != nullptr && *name != nullptr; ++name) {
      const DOMNode* attr = attrs->getNamedItem(XmlCh(*name));
      if (attr == nullptr) continue;
      Attribute(static_cast<const DOMAttr*>(attr));
      written.push_back(attr);
    }
    for (XMLSize_t i = 0; i < attrs->getLength(); ++i) {
      const DOMNode* attr = attrs->item(i);
      if (std::find(written.begin(), written.end(), attr) == written.end()) {
        Attribute(static_cast<const DOMAttr*>(attr));
      }
    }
    if (element->getFirstChild() == nullptr) {
      Raw("/>");
      return;
    }
    Raw(">");
    bool hadElement = false;
    const std::string gap = level == 0 ? "\n\n" : "\n";
    for (const DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
      if (child->getNodeType() == DOMNode::ELEMENT_NODE) {
        Raw(gap + std::string(2 * (level + 1), ' '));
        WriteElement(static_cast<const DOMElement*>(child), level + 1);
        hadElement = true;
      } else if (child->getNodeType() == DOMNode::TEXT_NODE ||
                 child->getNodeType() == DOMNode::CDATA_SECTION_NODE) {
        m_out << XMLFormatter::CharEscapes << child->getNodeValue();
      }
    }
    if (hadElement) Raw(gap + std::string(2 * level, ' '));
    m_out << XMLFormatter::NoEscapes << XmlCh("</").get() << element->getTagName() << XmlCh(">").get();
  }

  XMLFormatter m_out;
};

}  // namespace

void XmlFileConfig::SetAttributeOrder(DOMElement* element, const char* const* names) {
  element->setUserData(kAttributeOrderKey, const_cast<char**>(names), nullptr);
}

void XmlFileConfig::CreateNewDoc(DOMDocument*& doc, DOMElement*& root) {
  EDC_LOG_DEBUG("XmlFileConfig::CreateNewDoc: Begin.");
  try {
    StartLibrary();
  } catch (const XMLException& exc) {
    throw framework::CCommandErrorException(std::string("Error during Xerces-c Initialization.") +
                                            "  Exception message:" + XmlToString(exc.getMessage()));
  }
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(XmlCh("Core"));
  if (impl == nullptr) {
    XMLPlatformUtils::Terminate();
    throw framework::CCommandErrorException("DOMImplementationRegistry::getDOMImplementation() return NULL");
  }
  try {
    doc = impl->createDocument(nullptr, XmlCh("Configuration"), nullptr, XMLPlatformUtils::fgMemoryManager);
    root = doc->getDocumentElement();
  } catch (const DOMException& exc) {
    XMLPlatformUtils::Terminate();
    throw framework::CCommandErrorException("DOMException code is:  " + std::to_string(exc.code));
  } catch (...) {
    XMLPlatformUtils::Terminate();
    throw framework::CCommandErrorException("An error occurred creating the document");
  }
  // Held by the document until ReleaseDoc, so that freeing it never outlives the library.
  XMLPlatformUtils::Initialize();
  EDC_LOG_DEBUG("XmlFileConfig::CreateNewDoc: End.");
}

void XmlFileConfig::ReleaseDoc(DOMDocument* doc) {
  if (doc == nullptr) return;
  doc->release();
  XMLPlatformUtils::Terminate();
}

namespace {

// Writes `doc` into the target `open` makes, in the library's layout when its elements carry an attribute
// order, else through DOMLSSerializer, and hands the target to `done`. The target is made inside, so that
// a failure to open it is told as any other; the failure text (naming `path`), empty when written.
template <typename Open, typename Done>
std::string WriteDoc(const DOMDocument* doc, const std::string& path, Open&& open, Done&& done) {
  std::string failure;
  try {
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(XmlCh("LS"));
    if (impl == nullptr) throw std::runtime_error("no LS implementation");
    DOMLSSerializer* writer =
        static_cast<DOMImplementationLS*>(impl)->createLSSerializer(XMLPlatformUtils::fgMemoryManager);
    std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> writerGuard(
        writer, [](DOMLSSerializer* w) { w->release(); });
    DOMLSOutput* output =
        static_cast<DOMImplementationLS*>(impl)->createLSOutput(XMLPlatformUtils::fgMemoryManager);
    std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> outputGuard(output,
                                                                     [](DOMLSOutput* o) { o->release(); });
    DOMPrintErrorHandler errHandler;
    DOMConfiguration* config = writer->getDomConfig();
    config->setParameter(XMLUni::fgDOMErrorHandler, &errHandler);
    SetIfPossible(config, XMLUni::fgDOMWRTSplitCdataSections, true);
    SetIfPossible(config, XMLUni::fgDOMWRTDiscardDefaultContent, true);
    SetIfPossible(config, XMLUni::fgDOMWRTFormatPrettyPrint, true);
    SetIfPossible(config, XMLUni::fgDOMWRTBOM, false);

    auto target = open();
    if (HasOrderedElement(doc)) {
      OrderedWriter(target.get()).Write(doc);
    } else {
      output->setByteStream(target.get());
      // Written, and declared, as UTF-8 whatever the file was read in: UTF-8 holds every character, while
      // Xerces' writers for other encodings can break a CDATA section that holds one they lack (UTF-7 puts a
      // stray character before it), so the same text reads back.
      output->setEncoding(XMLUni::fgUTF8EncodingString);
      if (!writer->write(doc, output)) failure = "An error occurred during save the document" + path;
    }
    done(*target);
  } catch (const XMLException& exc) {
    failure =
        "An error occurred during creation of output transcoder. Msg is:" + XmlToString(exc.getMessage());
  } catch (...) {
    failure = "An error occurred during save the document" + path;
  }
  return failure;
}

// Where a file of the library is written in place rather than replaced: SaveDoc's own way, with its texts.
void WriteInPlace(const std::string& bytes, const std::string& path) {
  std::string failure;
  try {
    LocalFileFormatTarget target(XmlCh(path).get());
    target.writeChars(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), nullptr);
  } catch (const XMLException& exc) {
    failure =
        "An error occurred during creation of output transcoder. Msg is:" + XmlToString(exc.getMessage());
  } catch (...) {
    failure = "An error occurred during save the document" + path;
  }
  if (!failure.empty()) throw framework::CCommandErrorException(failure);
}

bool WriteAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

void XmlFileConfig::SaveDoc(DOMDocument* doc, const std::string& path) {
  const std::string failure = WriteDoc(
      doc, path, [&] { return std::make_unique<LocalFileFormatTarget>(XmlCh(path).get()); },
      [](XMLFormatTarget&) {});
  XMLPlatformUtils::Terminate();
  if (!failure.empty()) throw framework::CCommandErrorException(failure);
}

std::string XmlFileConfig::SerializeDoc(DOMDocument* doc, const std::string& path) {
  std::string bytes;
  const std::string failure = WriteDoc(
      doc, path, [] { return std::make_unique<MemBufFormatTarget>(); },
      [&](XMLFormatTarget& target) {
        const auto& memory = static_cast<const MemBufFormatTarget&>(target);
        bytes.assign(reinterpret_cast<const char*>(memory.getRawBuffer()), memory.getLen());
      });
  XMLPlatformUtils::Terminate();
  if (!failure.empty()) throw framework::CCommandErrorException(failure);
  return bytes;
}

void XmlFileConfig::SaveBytes(const std::string& bytes, const std::string& path) {
  struct stat before;
  const bool existed = ::lstat(path.c_str(), &before) == 0;
  // Another name of the same file would keep the old bytes, and what is not a file (a folder in the way)
  // fails as it always did: such paths are written in place.
  if (existed && (!S_ISREG(before.st_mode) || before.st_nlink > 1)) return WriteInPlace(bytes, path);
  // Hidden, beside the file, so that the rename stays on one file system.
  static unsigned long sequence = 0;
  const std::size_t name = path.rfind('/') + 1;  // 0 without a folder
  const std::string temp = path.substr(0, name) + "." + path.substr(name) + ".tmp-" +
                           std::to_string(::getpid()) + "-" + std::to_string(++sequence);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // No file can be made beside it (a missing or read-only folder): as before, in place.
  if (fd < 0) return WriteInPlace(bytes, path);
  if (existed) {
    // The replacement keeps what the file it replaces had, as far as this process may give it (the owner
    // first: a change of owner clears the set-id bits).
    const bool owned = before.st_uid == ::geteuid() && before.st_gid == ::getegid();
    const int chowned = owned ? 0 : ::fchown(fd, before.st_uid, before.st_gid);
    const int chmodded = ::fchmod(fd, before.st_mode & 07777);
    // Either may be refused to a process that does not own the file; the bytes are what counts.
    (void)chowned, (void)chmodded;
  }
  const bool written = WriteAll(fd, bytes);
  const int error = written ? 0 : errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int reason = !written ? error : errno;
    ::unlink(temp.c_str());
    throw framework::CCommandErrorException("The file " + path + " could not be written (" +
                                            std::strerror(reason != 0 ? reason : EIO) +
                                            "); it is left as it was");
  }
}

bool DOMPrintErrorHandler::handleError(const DOMError& domError) {
  switch (domError.getSeverity()) {
    case DOMError::DOM_SEVERITY_WARNING:
      std::cerr << "\nWarning Message: ";
      break;
    case DOMError::DOM_SEVERITY_ERROR:
      std::cerr << "\nError Message: ";
      break;
    default:
      std::cerr << "\nFatal Message: ";
      break;
  }
  std::cerr << XmlToString(domError.getMessage()) << std::endl;
  return true;
}

}  // namespace configurator
}  // namespace kel
