#include "library/XmlFileConfig.h"

#include <gtest/gtest.h>

#include <xercesc/sax/AttributeList.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../options/TestSupport.h"
#include "kelhost/Exceptions.h"
#include "kelhost/LogRecorder.h"

using namespace kel::configurator;
using edc_test::TempDir;
using kel::framework::CLogRecorder;
using kel::framework::LogLevel;
using xercesc::AttributeList;
using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::HandlerBase;

namespace {

// One start tag as it was delivered. The attributes are a vector of pairs and not a map, so that
// their order can be checked.
struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
};

// Overrides the start tag alone; the base class ignores the other events. Because elements are
// stored as they arrive, the list also shows how far a read got before it stopped.
class RecordingHandler : public xercesc::HandlerBase {
 public:
  // Names and values are copied into strings at once, since the parser's attribute list is valid
  // only during this call.
  void startElement(const XMLCh* const name, AttributeList& attrs) override {
    Element e{XmlToString(name), {}};
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
      e.attrs.emplace_back(XmlToString(attrs.getName(i)), XmlToString(attrs.getValue(i)));
    }
    elements.push_back(e);
  }
  std::vector<Element> elements;
};

// Keeps the library up across a test, as the mapping-file reader does around its parses.
class XmlFileConfigTest : public ::testing::Test {
 protected:
  // A failed start ends the test before its body, so no parse runs without the platform.
  void SetUp() override { ASSERT_TRUE(XmlFileConfig::InitXmlPlatform()); }
  // Gives back the fixture's own count. Counts taken inside a test must be given back there.
  void TearDown() override { XmlFileConfig::TerminateXmlPlatform(); }
  TempDir dir;
  edc_test::ScopedDebugLogging debug;
  CLogRecorder log;
};

}  // namespace

// A broken mapping file is still used up to the break: the read returns true, and the stop tells
// the caller that the rest is missing.
TEST_F(XmlFileConfigTest, UnclosedElementDeliversEarlierElementsAndWarns) {
  const std::string path =
      dir.Write("CommandMap.xml",
                "<Configuration>\n<Command type=\"GET_ALLPORTS\" template=\"./a.vxtc\"/>\n"
                "<Command type=\"RESET\">\n</Configuration>\n");
  RecordingHandler handler;
  XmlReadStop stop;
  EXPECT_TRUE(XmlFileConfig::ParseWithHandler(&handler, path, &stop));
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.line, 4u);
  EXPECT_EQ(stop.reason, "expected end of tag 'Command'");
  // The unclosed RESET element is among the three, as its start tag was complete when it was read.
  ASSERT_EQ(handler.elements.size(), 3u);
  EXPECT_EQ(handler.elements[0].name, "Configuration");
  EXPECT_EQ(handler.elements[1].name, "Command");
  // Attributes arrive in document order.
  ASSERT_EQ(handler.elements[1].attrs.size(), 2u);
  EXPECT_EQ(handler.elements[1].attrs[0], std::make_pair(std::string("type"), std::string("GET_ALLPORTS")));
  EXPECT_EQ(handler.elements[1].attrs[1], std::make_pair(std::string("template"), std::string("./a.vxtc")));
  EXPECT_EQ(handler.elements[2].attrs[0].second, "RESET");

  auto warn = log.FindContaining("Fatal Error: ");
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->level, LogLevel::Warn);
  EXPECT_EQ(warn->logger, "content.Device.configurator");
  EXPECT_EQ(warn->text, "Fatal Error: expected end of tag 'Command' at line: 4");
}

TEST_F(XmlFileConfigTest, MissingFileFailsWithLibraryMessage) {
  const std::string path = dir.Path("missing.xml");
  RecordingHandler handler;
  // The stop argument is optional. A file that cannot be opened gives false, unlike a broken one,
  // which gives true.
  EXPECT_FALSE(XmlFileConfig::ParseWithHandler(&handler, path));
  EXPECT_TRUE(handler.elements.empty());
  auto error = log.FindContaining("Exception message is: ");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->level, LogLevel::Error);
  EXPECT_EQ(error->text, "Exception message is: unable to open primary document entity '" + path + "'");
  // The two failures are logged differently: a missing file as an error with the exception's
  // message, broken content as a warning.
  EXPECT_FALSE(log.FindContaining("Fatal Error: ").has_value());
}

TEST_F(XmlFileConfigTest, ValidityErrorsAreIgnored) {
  // No grammar at all: every element is undeclared, which must not stop or fail the read.
  const std::string path =
      dir.Write("a.xml", "<?xml version=\"1.0\"?><Configuration><X a=\"1\"/></Configuration>");
  RecordingHandler handler;
  EXPECT_TRUE(XmlFileConfig::ParseWithHandler(&handler, path));
  // Configuration and X both arrive although neither is declared.
  EXPECT_EQ(handler.elements.size(), 2u);
  EXPECT_FALSE(log.FindContaining("Fatal Error").has_value());
}

TEST_F(XmlFileConfigTest, NewDocumentSavedAtOnceIsAnEmptyConfiguration) {
  DOMDocument* doc = nullptr;
  DOMElement* root = nullptr;
  XmlFileConfig::CreateNewDoc(doc, root);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(XmlToString(root->getTagName()), "Configuration");
  const std::string path = dir.Path("out.xml");
  XmlFileConfig::SaveDoc(doc, path);
  XmlFileConfig::ReleaseDoc(doc);
  const std::string text = dir.Read("out.xml");
  // rfind with position 0 looks for the text at the very start and nowhere else. The rest of the
  // declaration is left open here.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << text;
  EXPECT_NE(text.find("<Configuration/>"), std::string::npos) << text;
  EXPECT_TRUE(log.Contains("XmlFileConfig::CreateNewDoc: Begin."));
  EXPECT_TRUE(log.Contains("XmlFileConfig::CreateNewDoc: End."));
}

// DOM attributes have no defined order, so the wanted one must be set on the element before the
// document is saved.
TEST_F(XmlFileConfigTest, SavedAttributesKeepTheirOrderAndAreEscaped) {
  DOMDocument* doc = nullptr;
  DOMElement* root = nullptr;
  XmlFileConfig::CreateNewDoc(doc, root);
  DOMElement* e = doc->createElement(XmlCh("CustomizedCommand"));
  root->appendChild(e);
  e->setAttribute(XmlCh("type"), XmlCh("CUSTOM1"));
  e->setAttribute(XmlCh("alias"), XmlCh("a<b & \"c\""));
  // The list ends with a null pointer, which takes the place of a count.
  static const char* const kOrder[] = {"type", "alias", nullptr};
  XmlFileConfig::SetAttributeOrder(e, kOrder);
  const std::string path = dir.Path("alias.xml");
  XmlFileConfig::SaveDoc(doc, path);
  XmlFileConfig::ReleaseDoc(doc);
  // Compares the whole file, so the indent of two spaces, the blank lines around the child and the
  // final line break are all held fixed.
  EXPECT_EQ(
      dir.Read("alias.xml"),
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<Configuration>\n\n"
      "  <CustomizedCommand type=\"CUSTOM1\" alias=\"a&lt;b &amp; &quot;c&quot;\"/>\n\n</Configuration>\n");

  // Reading the file back shows that the escapes turn into the original characters again.
  RecordingHandler handler;
  ASSERT_TRUE(XmlFileConfig::ParseWithHandler(&handler, path));
  ASSERT_EQ(handler.elements.size(), 2u);
  EXPECT_EQ(handler.elements[1].attrs[1].second, "a<b & \"c\"");
}

TEST_F(XmlFileConfigTest, SaveIntoMissingFolderThrowsCommandError) {
  DOMDocument* doc = nullptr;
  DOMElement* root = nullptr;
  XmlFileConfig::CreateNewDoc(doc, root);
  const std::string path = dir.Path("nofolder/CommandMap.xml");
  try {
    XmlFileConfig::SaveDoc(doc, path);
    // ADD_FAILURE does not leave the test, so the document below is released on this path too.
    ADD_FAILURE() << "no exception";
  } catch (const kel::framework::CCommandErrorException& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "An error occurred during creation of output transcoder. Msg is:unable to open file '" + path + "'");
  }
  // The document still belongs to the caller after a failed save.
  XmlFileConfig::ReleaseDoc(doc);
  // The save does not create the missing folder.
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(XmlFileConfigTest, ParseDomFileReadsAWellFormedProfile) {
  const std::string path = dir.Write("p.vxsp", "<Profile><Prompt name=\"x\"/></Profile>");
  XmlFileConfig config;
  DOMDocument* doc = nullptr;
  // A marker value: success must leave the error text as it was, so callers have to go by the
  // return value.
  std::string error = "untouched";
  ASSERT_TRUE(config.ParseDomFile(path, doc, error));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(XmlToString(doc->getDocumentElement()->getTagName()), "Profile");
  EXPECT_EQ(error, "untouched");
  // Edited and written back through the same counted initialisation.
  doc->getDocumentElement()->setAttribute(XmlCh("v"), XmlCh("2"));
  // This save also gives back the count that ParseDomFile took, which is why no
  // TerminateXmlPlatform follows.
  XmlFileConfig::SaveDoc(doc, path);
  EXPECT_NE(dir.Read("p.vxsp").find("v=\"2\""), std::string::npos);
}

TEST_F(XmlFileConfigTest, AProfileInAnotherEncodingIsSavedAsUtf8WithTheSameText) {
  // "$\u00e9" in a CDATA section, in UTF-7: Xerces' UTF-7 writer put a stray character before the section.
  const std::string path = dir.Write(
      "p.vxsp", "<?xml version=\"1.0\" encoding=\"UTF-7\"?><Profile><Prompt><![CDATA[$+AOk-]]></Prompt></Profile>");
  // Each parse's tree belongs to its reader, which lives to the end of the test.
  XmlFileConfig first, second;
  auto promptText = [&](XmlFileConfig& config, std::string& text) {
    DOMDocument* doc = nullptr;
    std::string error;
    if (!config.ParseDomFile(path, doc, error) || doc == nullptr) return static_cast<DOMDocument*>(nullptr);
    text = XmlToString(doc->getElementsByTagName(XmlCh("Prompt").get())->item(0)->getTextContent());
    return doc;
  };
  std::string before, after;
  DOMDocument* doc = promptText(first, before);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(before, "$\xc3\xa9");
  XmlFileConfig::SaveDoc(doc, path);
  EXPECT_NE(dir.Read("p.vxsp").find("encoding=\"UTF-8\""), std::string::npos) << dir.Read("p.vxsp");
  DOMDocument* again = promptText(second, after);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(after, before) << dir.Read("p.vxsp");
  XmlFileConfig::TerminateXmlPlatform();  // the count the second parse took
}

TEST_F(XmlFileConfigTest, ParseDomFileFailsOnBrokenOrMissingFile) {
  const std::string broken = dir.Write("bad.vxsp", "<Profile><Prompt></Profile>");
  const std::string missing = dir.Path("none.vxsp");
  // Broken and missing files fail alike here, unlike in the event reader: no document and an error
  // text with the path.
  for (const std::string& path : {broken, missing}) {
    XmlFileConfig config;
    DOMDocument* doc = nullptr;
    std::string error;
    EXPECT_FALSE(config.ParseDomFile(path, doc, error)) << path;
    EXPECT_EQ(doc, nullptr);
    // Only the fixed start is compared, because the parser's own reason follows and differs
    // between the two files.
    EXPECT_EQ(error.rfind("\nError during parsing: '" + path + "Exception message is: ", 0), 0u) << error;
    // ParseDomFile's own count, taken back as SaveDoc would.
    XmlFileConfig::TerminateXmlPlatform();
  }
  // For these two failures the caller learns of the problem through the error text alone; nothing
  // is logged.
  EXPECT_TRUE(log.Records().empty());
}

TEST_F(XmlFileConfigTest, ParseDomFileRefusesAFileOverTheSizeLimitWithoutParsingIt) {
  const std::string profile = "<Profile><Prompt name=\"x\"/></Profile>";
  // Blanks after the root keep a file well formed at any size. The sparse one is no XML at all: only a
  // check made before the parse gives it the size text.
  const std::string sparse = dir.Write("sparse.vxsp", "");
  std::filesystem::resize_file(sparse, kMaxDomFileBytes + 1);
  const struct {
    const char* what;
    std::string path;
    bool parsed;
  } cases[] = {
      {"at the limit", dir.Write("at.vxsp", profile + std::string(kMaxDomFileBytes - profile.size(), ' ')),
       true},
      {"one byte over",
       dir.Write("over.vxsp", profile + std::string(kMaxDomFileBytes + 1 - profile.size(), ' ')), false},
      {"over and not XML", sparse, false},
  };
  for (const auto& c : cases) {
    XmlFileConfig config;
    DOMDocument* doc = nullptr;
    std::string error;
    EXPECT_EQ(config.ParseDomFile(c.path, doc, error), c.parsed) << c.what << error;
    if (c.parsed) {
      ASSERT_NE(doc, nullptr) << c.what;
      EXPECT_EQ(XmlToString(doc->getDocumentElement()->getTagName()), "Profile");
    } else {
      EXPECT_EQ(doc, nullptr) << c.what;
      EXPECT_EQ(error, "\nError during parsing: '" + c.path +
                           "': the file is larger than 16 MiB, the most a session profile may hold")
          << c.what;
    }
    XmlFileConfig::TerminateXmlPlatform();
  }
  EXPECT_TRUE(log.Records().empty());
}

namespace {

// An outside DTD that turns a local file into an internal entity, the usual way to get a file's text
// into an attribute.
struct OutsideDtd {
  // The members are initialised in the order of their declaration, so secret already holds its
  // path when the text of the DTD is put together from it. The outer entity %wrap is needed
  // because its expansion is what declares leak with the file's text as its value.
  explicit OutsideDtd(const TempDir& dir)
      : secret(dir.Write("secret.txt", "TOPSECRET")),
        dtd(dir.Write("outside.dtd", "<!ENTITY % file SYSTEM \"file://" + secret +
                                         "\">\n<!ENTITY % wrap \"<!ENTITY leak '%file;'>\">\n%wrap;\n")) {}
  // The root name is a parameter so that the declaration matches the document that follows it.
  std::string Doctype(const std::string& root) const {
    return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " SYSTEM \"file://" + dtd + "\">\n";
  }
  std::string secret;
  std::string dtd;
};

// Nine levels of ten references each: a thousand million expansions from a file of one kilobyte.
std::string NestedEntities(const std::string& body) {
  // The start of the text takes three lines, and each entity added below takes one more.
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE Configuration [\n<!ENTITY a0 \"lol\">\n";
  for (int i = 1; i < 10; ++i) {
    text += "<!ENTITY a" + std::to_string(i) + " \"";
    // Entity a1 is ten times a0, a2 ten times a1, and so on, so a9 stands for 10^9 copies of
    // "lol".
    for (int j = 0; j < 10; ++j) text += "&a" + std::to_string(i - 1) + ";";
    text += "\">\n";
  }
  return text + "]>\n" + body;
}

}  // namespace

TEST_F(XmlFileConfigTest, OutsideDtdAndEntitiesAreNotRead) {
  // A reference that cannot be opened ends the read as a missing file does; nothing of it is delivered.
  const OutsideDtd outside(dir);
  const std::string path = dir.Write(
      "CommandAliasConfig.xml",
      outside.Doctype("Configuration") +
          "<Configuration>\n<CustomizedCommand type=\"CUSTOM1\" alias=\"&leak;\"/>\n</Configuration>\n");
  RecordingHandler handler;
  XmlReadStop stop;
  // False, and not true with a stop as for broken content, because the DTD is needed before the
  // first element.
  EXPECT_FALSE(XmlFileConfig::ParseWithHandler(&handler, path, &stop));
  EXPECT_TRUE(handler.elements.empty());
  EXPECT_TRUE(stop.stopped);
  // The reason names the DTD that was refused, not the document that refers to it.
  EXPECT_EQ(stop.reason, "unable to open DTD document 'file://" + outside.dtd + "'");
  auto warn = log.Find(path + ": the outside DTD or entity 'file://" + outside.dtd + "' is not read");
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->level, LogLevel::Warn);

  // An outside entity declared in the document itself, in element text; the ordinary file beside it
  // reads as before.
  const std::string inner =
      dir.Write("inner.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE Profile [<!ENTITY leak SYSTEM \"file://" +
                                 outside.secret + "\">]>\n<Profile><Prompt>&leak;</Prompt></Profile>\n");
  const std::string plain =
      dir.Write("plain.xml", "<Profile a=\"x &amp; y\"><Prompt>&lt;ok&gt;</Prompt></Profile>\n");
  XmlFileConfig config;
  DOMDocument* doc = nullptr;
  std::string error;
  EXPECT_FALSE(config.ParseDomFile(inner, doc, error));
  // The error text must not carry the content of the refused file either.
  EXPECT_EQ(error.find("TOPSECRET"), std::string::npos);
  EXPECT_TRUE(
      log.Contains(inner + ": the outside DTD or entity 'file://" + outside.secret + "' is not read"));
  // The failed parse took a count too, so it is given back before the next one.
  XmlFileConfig::TerminateXmlPlatform();
  XmlFileConfig other;
  ASSERT_TRUE(other.ParseDomFile(plain, doc, error)) << error;
  // The predefined entities such as &amp; and &lt; still work; refusing outside ones does not
  // switch off ordinary escapes.
  EXPECT_EQ(XmlToString(doc->getDocumentElement()->getAttribute(XmlCh("a"))), "x & y");
  EXPECT_EQ(XmlToString(doc->getDocumentElement()->getTextContent()), "<ok>");
  // This document is read but not saved, so its count is given back by hand.
  XmlFileConfig::TerminateXmlPlatform();
}

TEST_F(XmlFileConfigTest, NestedEntitiesStopAtTheExpansionBound) {
  const std::string path = dir.Write(
      "CommandMap.xml", NestedEntities("<Configuration>\n<Command type=\"RESET\"/>\n"
                                       "<Command type=\"CUSTOM1\" template=\"&a9;\"/>\n</Configuration>\n"));
  RecordingHandler handler;
  XmlReadStop stop;
  // The event reader treats the bound like broken content: it returns true and reports a stop.
  EXPECT_TRUE(XmlFileConfig::ParseWithHandler(&handler, path, &stop));
  // What came before the expansion stands; the element that needs it does not arrive.
  ASSERT_EQ(handler.elements.size(), 2u);
  EXPECT_EQ(handler.elements[1].attrs[0].second, "RESET");
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.line, 16u);
  // Built from the constant, so the test holds for a different limit as well.
  const std::string bound = path + ": more than " + std::to_string(kXmlEntityExpansionLimit) +
                            " entity references to expand; the file is read only up to there";
  auto warn = log.Find(bound);
  ASSERT_TRUE(warn.has_value());
  EXPECT_EQ(warn->level, LogLevel::Warn);

  const std::string profile = dir.Write("p.vxsp", NestedEntities("<Profile>&a9;</Profile>\n"));
  XmlFileConfig config;
  DOMDocument* doc = nullptr;
  std::string error;
  // The DOM reader gives no partial document, so the same bound makes the whole read fail.
  EXPECT_FALSE(config.ParseDomFile(profile, doc, error));
  EXPECT_EQ(error.rfind("\nError during parsing: '" + profile, 0), 0u) << error;
  EXPECT_TRUE(log.Contains(profile + ": more than " + std::to_string(kXmlEntityExpansionLimit) +
                           " entity references to expand; the file is read only up to there"));
  XmlFileConfig::TerminateXmlPlatform();
}

namespace {

// Records like RecordingHandler and throws at an element named "Boom", as a reader whose object refuses a
// value does.
class RefusingHandler : public RecordingHandler {
 public:
  void startElement(const XMLCh* const name, AttributeList& attrs) override {
    if (XmlToString(name) == "Boom") throw std::runtime_error("refused");
    RecordingHandler::startElement(name, attrs);
  }
};

// Everything a read gives and logs.
struct ReadOutcome {
  bool passed = false;
  XmlReadStop stop;
  std::vector<std::string> elements;
  std::vector<std::string> lines;
};

template <typename Parse>
ReadOutcome Read(CLogRecorder& log, const std::string& path, Parse parse) {
  log.Clear();
  RefusingHandler handler;
  ReadOutcome outcome;
  outcome.passed = parse(&handler, path, &outcome.stop);
  for (const Element& e : handler.elements) {
    std::string text = e.name;
    for (const auto& attr : e.attrs) text += " " + attr.first + "=" + attr.second;
    outcome.elements.push_back(text);
  }
  for (const auto& record : log.Records()) outcome.lines.push_back(record.text);
  return outcome;
}

}  // namespace

TEST_F(XmlFileConfigTest, OneReaderReadsEveryFileAsAParserOfItsOwnWould) {
  // Each way a read can end, each followed by others: nothing one file leaves in the parser (an entity,
  // a count of expansions, a broken state) may reach the next.
  const OutsideDtd outside(dir);
  std::string sixHundred;
  for (int i = 0; i < 600; ++i) sixHundred += "&e;";
  const std::string counted =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE Configuration [<!ENTITY e \"x\">]>\n"
      "<Configuration><Command template=\"" +
      sixHundred + "\"/></Configuration>\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"plain.xml", "<Configuration>\n<Command type=\"RESET\"/>\n</Configuration>\n"},
      {"outside.xml", outside.Doctype("Configuration") + "<Configuration/>\n"},
      {"declares.xml", "<!DOCTYPE Configuration [<!ENTITY x \"X\">]>\n<Configuration a=\"&x;\"/>\n"},
      {"undeclared.xml", "<Configuration a=\"&x;\"/>\n"},
      {"unclosed.xml", "<Configuration>\n<Command type=\"RESET\">\n"},
      {"bomb.xml", NestedEntities("<Configuration>\n<Command template=\"&a9;\"/>\n</Configuration>\n")},
      {"counted.xml", counted},
      {"counted-again.xml", counted},
      {"refused.xml", "<Configuration>\n<Boom/>\n<After/>\n</Configuration>\n"},
      // Validated against the grammar it brings, whose errors are ignored.
      {"invalid.xml",
       "<!DOCTYPE Configuration [<!ELEMENT Configuration EMPTY>]>\n"
       "<Configuration><Command type=\"RESET\"/></Configuration>\n"},
      {"missing.xml", ""},
      {"plain-again.xml", "<Configuration>\n<Command type=\"CUSTOM1\"/>\n</Configuration>\n"},
  };
  std::vector<std::string> paths;
  for (const auto& file : files) {
    paths.push_back(file.second.empty() ? dir.Path(file.first) : dir.Write(file.first, file.second));
  }
  std::vector<ReadOutcome> alone;
  for (const std::string& path : paths) alone.push_back(Read(log, path, XmlFileConfig::ParseWithHandler));
  XmlFileConfig::SaxReader reader;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const ReadOutcome shared = Read(log, paths[i], [&](HandlerBase* h, const std::string& p, XmlReadStop* s) {
      return reader.Parse(h, p, s);
    });
    const std::string& name = files[i].first;
    EXPECT_EQ(shared.passed, alone[i].passed) << name;
    EXPECT_EQ(shared.stop.stopped, alone[i].stop.stopped) << name;
    EXPECT_EQ(shared.stop.line, alone[i].stop.line) << name;
    EXPECT_EQ(shared.stop.reason, alone[i].stop.reason) << name;
    EXPECT_EQ(shared.elements, alone[i].elements) << name;
    EXPECT_EQ(shared.lines, alone[i].lines) << name;
  }
  // And what each of them gives is what it should.
  auto outcome = [&](const std::string& name) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (files[i].first == name) return alone[i];
    }
    return ReadOutcome{};
  };
  for (const char* whole :
       {"plain.xml", "declares.xml", "counted.xml", "counted-again.xml", "invalid.xml", "plain-again.xml"}) {
    EXPECT_TRUE(outcome(whole).passed) << whole;
    EXPECT_FALSE(outcome(whole).stop.stopped) << whole;
    EXPECT_TRUE(outcome(whole).lines.empty()) << whole;
  }
  EXPECT_EQ(outcome("invalid.xml").elements,
            (std::vector<std::string>{"Configuration", "Command type=RESET"}));
  EXPECT_EQ(outcome("declares.xml").elements, std::vector<std::string>{"Configuration a=X"});
  EXPECT_TRUE(outcome("undeclared.xml").stop.stopped);
  EXPECT_FALSE(outcome("refused.xml").passed);
  EXPECT_EQ(outcome("refused.xml").lines, std::vector<std::string>{"Unexpected Exception in SaxParser"});
  EXPECT_FALSE(outcome("missing.xml").passed);
}
