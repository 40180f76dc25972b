#pragma once
// The golden meta-data rows of the frame tests, read from data/metadata-golden.json: every class, property,
// enumeration entry and relation of the plug-in as the host's registries must hold them. The file has one
// section per table, each with its column names and one row per line; the reader checks the columns, the
// cell types and the row shapes, so a malformed file fails the tests with its place instead of passing them.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kelhost/MetaEnumerationInfo.h"

namespace edc_frame_test {

using Attributes = std::vector<std::pair<std::string, std::string>>;  // in attachment order

struct ClassRow {
  std::string name;
  uint32_t id = 0;
  std::string base;
  bool abstract = false;
  bool internal = false;
  bool noSave = false;
  std::string displayName;
  Attributes attributes;
};

struct PropertyRow {
  std::string className;
  std::string name;
  uint32_t id = 0;
  std::string type;
  std::string defaultText;
  uint32_t minOccurs = 0;
  uint32_t maxOccurs = 0;  // kUnboundedOccurs for "unbounded"
  std::string category;
  std::string notifyMode;
  std::string displayName;
  bool readOnly = false;
  bool noSave = false;
  bool internal = false;
  std::string enumeration;  // empty when not enumerated
  Attributes attributes;
};

// One enumeration; the file gives one row per entry, the entries of an enumeration on consecutive rows.
struct EnumRow {
  std::string className;
  std::string name;
  std::vector<::kel::framework::MetaEnumerationInfo::Entry> entries;
};

struct RelationRow {
  uint32_t id = 0;
  std::string name;
  std::string type;
  std::string src;
  std::string dst;
  uint32_t minOccurs = 0;
  uint32_t maxOccurs = 0;
};

struct MetaDataGolden {
  std::vector<ClassRow> classes;
  std::vector<PropertyRow> properties;
  std::vector<EnumRow> enumerations;
  std::vector<RelationRow> relations;
};

// A malformed golden file; the text names the file and, where it applies, the section, row and column.
class GoldenFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `source` names the text in errors.
MetaDataGolden ParseMetaDataGolden(const std::string& text, const std::string& source);
MetaDataGolden ReadMetaDataGolden(const std::string& path);

}  // namespace edc_frame_test
