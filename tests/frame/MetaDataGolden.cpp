#include "MetaDataGolden.h"

#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "kelhost/ModelTypes.h"

namespace edc_frame_test {
namespace {

using nlohmann::json;

const std::vector<std::string> kClassColumns = {"name",     "id",     "base",        "abstract",
                                                "internal", "noSave", "displayName", "attributes"};
const std::vector<std::string> kPropertyColumns = {
    "class",      "name",        "id",       "type",   "default",  "minOccurs",   "maxOccurs", "category",
    "notifyMode", "displayName", "readOnly", "noSave", "internal", "enumeration", "attributes"};
const std::vector<std::string> kEnumerationColumns = {"class", "enumeration", "entry", "displayText",
                                                      "value"};
const std::vector<std::string> kRelationColumns = {"id",          "name",      "type",     "source",
                                                   "destination", "minOccurs", "maxOccurs"};

std::string Shown(const json& value) {
  std::string text = value.dump();
  return text.size() > 60 ? text.substr(0, 57) + "..." : text;
}

// Cells read as an id ("0x31001000") or as a count that may be "unbounded".
struct AsId {
  uint32_t& value;
};
struct AsOccurs {
  uint32_t& value;
};

// Reads one row's cells in column order; every error names the file, the section, the row and the column.
class RowReader {
 public:
  RowReader(const std::string& place, const json& row, const std::vector<std::string>& columns)
      : m_place(place), m_row(row), m_columns(columns) {
    if (!row.is_array() || row.size() != columns.size())
      throw GoldenFileError(m_place + ": expected an array of " + std::to_string(columns.size()) +
                            " cells, got " + Shown(row));
  }

  // Reads the row's cells into `fields`, in column order: texts, flags, integers, [name, value] lists, and
  // the ids and counts marked as such.
  template <typename... Fields>
  void Read(Fields&&... fields) {
    (Cell(std::forward<Fields>(fields)), ...);
    if (m_next != m_columns.size()) throw std::logic_error(m_place + ": the reader skips columns");
  }

 private:
  void Cell(std::string& out) {
    const json& cell = Next();
    if (!cell.is_string()) Fail(cell, "a text");
    out = cell.get<std::string>();
  }
  void Cell(bool& out) {
    const json& cell = Next();
    if (!cell.is_boolean()) Fail(cell, "true or false");
    out = cell.get<bool>();
  }
  void Cell(int64_t& out) {
    const json& cell = Next();
    if (!cell.is_number_integer()) Fail(cell, "an integer");
    out = cell.get<int64_t>();
  }
  // "0x" and up to eight hex digits.
  void Cell(AsId out) {
    const json& cell = Next();
    const std::string text = cell.is_string() ? cell.get<std::string>() : std::string();
    const bool hex = text.size() > 2 && text.size() <= 10 && text.compare(0, 2, "0x") == 0 &&
                     text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
    if (!hex) Fail(cell, "an id such as \"0x31001000\"");
    out.value = static_cast<uint32_t>(std::stoul(text.substr(2), nullptr, 16));
  }
  void Cell(AsOccurs out) {
    const json& cell = Next();
    if (cell == "unbounded") {
      out.value = ::kel::framework::kUnboundedOccurs;
      return;
    }
    if (!cell.is_number_unsigned() || cell.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
      Fail(cell, "a count or \"unbounded\"");
    out.value = cell.get<uint32_t>();
  }
  // [[name, value], ...]
  void Cell(Attributes& out) {
    const json& cell = Next();
    if (!cell.is_array()) Fail(cell, "a list of [name, value] pairs");
    for (const json& pair : cell) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
        Fail(cell, "a list of [name, value] pairs");
      out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }

  const json& Next() {
    m_column = m_next++;
    return m_row[m_column];
  }
  [[noreturn]] void Fail(const json& cell, const std::string& expected) const {
    throw GoldenFileError(m_place + ", column \"" + m_columns[m_column] + "\": expected " + expected +
                          ", got " + Shown(cell));
  }

  const std::string m_place;
  const json& m_row;
  const std::vector<std::string>& m_columns;
  std::size_t m_next = 0;
  std::size_t m_column = 0;
};

// Calls `read` with a reader per row of the section, after checking its shape and columns.
template <typename Read>
void ForEachRow(const json& root, const std::string& source, const std::string& section,
                const std::vector<std::string>& columns, Read read) {
  const std::string where = source + ": section \"" + section + "\"";
  if (!root.contains(section)) throw GoldenFileError(where + " is missing");
  const json& table = root.at(section);
  if (!table.is_object() || table.size() != 2 || !table.contains("columns") || !table.contains("rows"))
    throw GoldenFileError(where + ": expected an object with \"columns\" and \"rows\" only");
  if (table.at("columns") != json(columns))
    throw GoldenFileError(where + ": columns are " + table.at("columns").dump() + ", expected " +
                          json(columns).dump());
  const json& rows = table.at("rows");
  if (!rows.is_array() || rows.empty()) throw GoldenFileError(where + ": \"rows\" must be a non-empty list");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    RowReader cells(where + ", row " + std::to_string(i + 1), rows[i], columns);
    read(cells, i + 1);
  }
}

}  // namespace

MetaDataGolden ParseMetaDataGolden(const std::string& text, const std::string& source) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    throw GoldenFileError(source + ": not valid JSON: " + e.what());
  }
  if (!root.is_object()) throw GoldenFileError(source + ": expected an object of sections");
  for (const auto& section : root.items()) {
    const std::string& name = section.key();
    if (name != "classes" && name != "properties" && name != "enumerations" && name != "relations")
      throw GoldenFileError(source + ": unknown section \"" + name + "\"");
  }

  MetaDataGolden golden;
  ForEachRow(root, source, "classes", kClassColumns, [&](RowReader& cells, std::size_t) {
    ClassRow r;
    cells.Read(r.name, AsId{r.id}, r.base, r.abstract, r.internal, r.noSave, r.displayName, r.attributes);
    golden.classes.push_back(std::move(r));
  });
  ForEachRow(root, source, "properties", kPropertyColumns, [&](RowReader& cells, std::size_t) {
    PropertyRow r;
    cells.Read(r.className, r.name, AsId{r.id}, r.type, r.defaultText, AsOccurs{r.minOccurs},
               AsOccurs{r.maxOccurs}, r.category, r.notifyMode, r.displayName, r.readOnly, r.noSave,
               r.internal, r.enumeration, r.attributes);
    golden.properties.push_back(std::move(r));
  });
  // Entry rows of one enumeration stay together, so each enumeration reads as one block.
  std::map<std::pair<std::string, std::string>, std::size_t> seen;
  ForEachRow(root, source, "enumerations", kEnumerationColumns, [&](RowReader& cells, std::size_t number) {
    std::string className, name;
    ::kel::framework::MetaEnumerationInfo::Entry entry;
    cells.Read(className, name, entry.name, entry.displayText, entry.value);
    const bool continues = !golden.enumerations.empty() &&
                           golden.enumerations.back().className == className &&
                           golden.enumerations.back().name == name;
    if (!continues) {
      if (seen.count({className, name}))
        throw GoldenFileError(source + ": section \"enumerations\", row " + std::to_string(number) + ": " +
                              className + "." + name + " continues after other rows (its first row is " +
                              std::to_string(seen[{className, name}]) + ")");
      seen[{className, name}] = number;
      golden.enumerations.push_back(EnumRow{className, name, {}});
    }
    golden.enumerations.back().entries.push_back(std::move(entry));
  });
  ForEachRow(root, source, "relations", kRelationColumns, [&](RowReader& cells, std::size_t) {
    RelationRow r;
    cells.Read(AsId{r.id}, r.name, r.type, r.src, r.dst, AsOccurs{r.minOccurs}, AsOccurs{r.maxOccurs});
    golden.relations.push_back(std::move(r));
  });
  return golden;
}

MetaDataGolden ReadMetaDataGolden(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw GoldenFileError(path + ": cannot be opened");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw GoldenFileError(path + ": cannot be read");
  return ParseMetaDataGolden(text.str(), path);
}

}  // namespace edc_frame_test
