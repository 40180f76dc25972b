#pragma once
// Thin layer over Xerces-C for the mapping files and session profiles: SAX reading with a caller's handler,
// new "Configuration" documents, saving, and DOM parsing. The library's initialisation is counted; every
// operation here states what it adds to or takes from the count. Once started, the library also stays up
// until the process ends, so that the count falling to zero does not shut it down between two uses.
#include <cstdint>
#include <memory>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/XMLString.hpp>

namespace kel {
namespace configurator {

// Narrow text (local code page) to the library's text; owns the transcoded buffer.
class XmlCh {
 public:
  explicit XmlCh(const std::string& text);
  ~XmlCh();
  XmlCh(const XmlCh&) = delete;
  XmlCh& operator=(const XmlCh&) = delete;
  const XMLCh* get() const { return m_text; }
  operator const XMLCh*() const { return m_text; }

 private:
  XMLCh* m_text;
};

// The library's text to narrow text; null gives the empty text.
std::string XmlToString(const XMLCh* text);
// The same into `out`, whose storage is reused.
void AssignXmlText(std::string& out, const XMLCh* text);

// Where a SAX read ended before the end of its file (a well-formedness error or an exception); `stopped`
// false when the file was read whole.
struct XmlReadStop {
  bool stopped = false;
  XMLFileLoc line = 0;
  std::string reason;
};

// Entity references a document may expand in all; the mapping files and profiles need none of their own.
constexpr XMLSize_t kXmlEntityExpansionLimit = 1000;

// The largest file ParseDomFile reads (the session profiles). A larger one is refused before the parse,
// which would hold all of it in memory and let its prompts be merged into the library.
constexpr std::uintmax_t kMaxDomFileBytes = 16u * 1024 * 1024;

// Not thread-safe; used from the command or callback thread that owns the parse.
class XmlFileConfig {
 public:
  // Installed on every SAX parse: logs well-formedness errors and lets the parse stop there, keeping the
  // first one. Warnings and validity errors fall to the base, which ignores them.
  class XmlSAXErrHandler : public xercesc::HandlerBase {
   public:
    void fatalError(const xercesc::SAXParseException& exc) override;
    const XmlReadStop& Stop() const { return m_stop; }

   private:
    XmlReadStop m_stop;
  };

  XmlFileConfig() = default;
  // Releases the builder of the last ParseDomFile and with it the documents it made.
  ~XmlFileConfig();
  XmlFileConfig(const XmlFileConfig&) = delete;
  XmlFileConfig& operator=(const XmlFileConfig&) = delete;

  // Adds one to the initialisation count; false (and a line on stdout) when the library cannot start.
  static bool InitXmlPlatform();
  // Takes one from the count; balances InitXmlPlatform.
  static void TerminateXmlPlatform();

  // Parses `path` with `handler` as document handler. True unless an exception ended the parse; a
  // well-formedness error is logged at Warn and leaves the elements read before it. Outside DTDs and
  // entities are never read (a Warn line names the file and the reference) and entity expansion is bounded.
  // `stop`, when given, tells whether and where the read ended early. Never throws.
  static bool ParseWithHandler(xercesc::HandlerBase* handler, const std::string& path,
                               XmlReadStop* stop = nullptr);

  // Reads files one after another with one parser, each as ParseWithHandler reads it (same result, same
  // log lines, nothing carried from one file to the next); for the many files of one load. The library must
  // be up while it lives.
  class SaxReader {
   public:
    SaxReader();
    ~SaxReader();
    SaxReader(const SaxReader&) = delete;
    SaxReader& operator=(const SaxReader&) = delete;
    bool Parse(xercesc::HandlerBase* handler, const std::string& path, XmlReadStop* stop = nullptr);

   private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
  };

  // A new document whose root is "Configuration"; throws CCommandErrorException. Adds one to the count,
  // which SaveDoc takes back, and one held by the document until ReleaseDoc.
  static void CreateNewDoc(xercesc::DOMDocument*& doc, xercesc::DOMElement*& root);
  // Frees a document of CreateNewDoc while the library is still up; null is ignored.
  static void ReleaseDoc(xercesc::DOMDocument* doc);

  // Writes `doc` to `path` (UTF-8, declaration, pretty-printed); throws CCommandErrorException. Takes one
  // from the count on every path; does not release the document.
  static void SaveDoc(xercesc::DOMDocument* doc, const std::string& path);
  // The bytes SaveDoc would write to `path`, which only its failure texts name; throws and counts as
  // SaveDoc does.
  static std::string SerializeDoc(xercesc::DOMDocument* doc, const std::string& path);
  // Writes bytes of SerializeDoc to `path` so that a failure leaves the file as it was: into a hidden file
  // beside it, renamed over it, with the permissions and owner of the file it replaces. A file with other
  // names (hard links), anything but a file at `path`, and a folder that takes no new file are written in
  // place as SaveDoc writes, with SaveDoc's texts. Throws CCommandErrorException; the library must be up.
  static void SaveBytes(const std::string& bytes, const std::string& path);

  // The DOM keeps attributes sorted by name, but readers of the mapping files depend on their order (the
  // alias file's "type" must come first). An element given an order here is written with those attributes
  // first, in that order. `names` ends with a null entry and must outlive the document (a static table).
  static void SetAttributeOrder(xercesc::DOMElement* element, const char* const* names);

  // Parses a file into a DOM tree owned by this object's builder. False with `errorText` set on failure,
  // including a file that is missing, not well formed or larger than kMaxDomFileBytes (not parsed at all).
  // Outside references and entity expansion are handled as in ParseWithHandler. Adds one to the count,
  // which SaveDoc takes back.
  bool ParseDomFile(const std::string& path, xercesc::DOMDocument*& doc, std::string& errorText);

 private:
  void ReleaseParser();

  xercesc::DOMLSParser* m_parser = nullptr;
};

// Installed while parsing into a DOM tree. Goes on after every error and keeps the first fatal one, so
// that the caller can tell a broken file from a good one.
class DOMCountErrorHandler : public xercesc::DOMErrorHandler {
 public:
  bool handleError(const xercesc::DOMError& domError) override;
  bool HasFatalError() const { return m_hasFatal; }
  const std::string& FatalMessage() const { return m_fatalMessage; }

 private:
  bool m_hasFatal = false;
  std::string m_fatalMessage;
};

// Installed while writing a document: prints each error on stderr and goes on.
class DOMPrintErrorHandler : public xercesc::DOMErrorHandler {
 public:
  bool handleError(const xercesc::DOMError& domError) override;
};

}  // namespace configurator
}  // namespace kel
