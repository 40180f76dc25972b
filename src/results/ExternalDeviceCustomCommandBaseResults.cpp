/*
 * Defines the metadata shared by custom command results and turns textual replies into typed
 * column values. SetCommandColumns walks the reply entries, passes each through ColumnValue to
 * resolve percentages, and hands the resulting text to SetCustomizedResult. That method finds the
 * property from the column index and stores a double or a string according to its declared type.
 * Entries that cannot be converted are skipped one by one, so a column may still show the value of
 * an earlier reply.
 */
#include "results/ExternalDeviceCustomCommandBaseResults.h"

#include <boost/lexical_cast.hpp>
#include <locale>
#include <sstream>

#include "frame/Logging.h"
#include "kelhost/MetaProperty.h"
#include "results/ResultPropertyTags.h"

namespace kel {
namespace configurator {
namespace {

using namespace ::kel::configurator::meta;
using Self = CExternalDeviceCustomCommandBaseResults;

constexpr ClassTagTable kClassTags =
    ClassTags("ExternalDeviceCustomCommandBaseResults", "framework.Result", kAbstractClass);

constexpr ResultTagTable kTimestampTags = ResultPropertyTags("Timestamp", "Timestamp", "string", "0");
// Columns 1 to 5 are declared as double here and kNumericColumns repeats that split for
// percentages; a change of type must be made in both places.
constexpr ResultTagTable kColumn1Tags =
    ResultPropertyTags("Column1", "Column1(Numerical Value Only)", "double", "0");
constexpr ResultTagTable kColumn2Tags =
    ResultPropertyTags("Column2", "Column2(Numerical Value Only)", "double", "0");
constexpr ResultTagTable kColumn3Tags =
    ResultPropertyTags("Column3", "Column3(Numerical Value Only)", "double", "0");
constexpr ResultTagTable kColumn4Tags =
    ResultPropertyTags("Column4", "Column4(Numerical Value Only)", "double", "0");
constexpr ResultTagTable kColumn5Tags =
    ResultPropertyTags("Column5", "Column5(Numerical Value Only)", "double", "0");
constexpr ResultTagTable kColumn6Tags = ResultPropertyTags("Column6", "Column6", "string", "");
constexpr ResultTagTable kColumn7Tags = ResultPropertyTags("Column7", "Column7", "string", "");
constexpr ResultTagTable kColumn8Tags = ResultPropertyTags("Column8", "Column8", "string", "");
constexpr ResultTagTable kColumn9Tags = ResultPropertyTags("Column9", "Column9", "string", "");
constexpr ResultTagTable kColumn10Tags = ResultPropertyTags("Column10", "Column10", "string", "");

const PropertyDef kProperties[] = {
    {Self::PROP_TIMESTAMP, kTimestampTags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN1, kColumn1Tags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN2, kColumn2Tags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN3, kColumn3Tags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN4, kColumn4Tags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN5, kColumn5Tags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN6, kColumn6Tags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN7, kColumn7Tags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN8, kColumn8Tags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN9, kColumn9Tags.data(), {}, kResultPropertyAttributes},
    {Self::PROP_COLUMN10, kColumn10Tags.data(), {}, kResultPropertyAttributes},
};

// Session-based subclasses add just a ParentConfig relation and rely on this one for the
// ResultChild link; the run-config results declare their own pair to a dummy device.
constexpr RelationTagTable kResultParentConfigTags =
    RelationTags("ResultParentConfig", "ResultChild", "ExternalDeviceSession",
                 "ExternalDeviceCustomCommandBaseResults", "0", "1");
const RelationDef kRelations[] = {{Self::REL_RESULT_PARENT_CONFIG, kResultParentConfigTags.data()}};

const ClassTable kClassTable = {kClassTags.data(), {}, kProperties, kRelations, {}};

}  // namespace

// Abstract in the metadata as in C++, where the constructor is protected: only derived classes are
// instantiated.
EDC_DEFINE_ABSTRACT_META_CLASS(CExternalDeviceCustomCommandBaseResults, ::kel::framework::CResult,
                               kClassTable)

void CExternalDeviceCustomCommandBaseResults::SetCustomizedResult(uint16_t columnIndex,
                                                                  const std::string& value) {
  using ::kel::framework::PropertyType;
  // Works because the column ids are consecutive: index 9 gives 0x31005003 + 9 = 0x3100500C, which
  // is PROP_COLUMN10.
  const ::kel::framework::PropId id = PROP_COLUMN1 + columnIndex;
  const ::kel::framework::CMetaProperty* prop = GetMetaClass().FindProperty(id);
  // The upper bound is needed besides the null check, since a derived class can have properties at
  // higher ids: index 4096 gives 0x31006003, the input file name of the run-config results.
  if (prop == nullptr || id > PROP_COLUMN10) {
    EDC_LOG_WARN(GetName() << "::SetCustomizedResult: no result column for index " << columnIndex);
    return;
  }
  if (prop->GetType() == PropertyType::Double) {
    double number = 0;
    // A value that is not wholly a number leaves the column as it was, by design.
    if (!boost::conversion::try_lexical_convert(value, number)) return;
    Set(id, number);
    return;
  }
  Set(id, value);
}

namespace {

// A reply carries at most this many result columns that are kept.
constexpr std::size_t kMaxResultColumns = 10;
// Columns below this index are numeric; there a "%" entry is stored as a fraction.
constexpr std::size_t kNumericColumns = 5;

// The value stored for entry `index`: "<number>%" in a numeric column becomes number / 100, written as a
// default-formatted stream writes a double. False when such an entry is not a number before its "%".
bool ColumnValue(std::size_t index, const std::string& entry, std::string& value) {
  const std::size_t percent = entry.find('%');
  // Text columns keep the percent sign, so "50%" in Column6 stays "50%", while in Column1 it goes
  // on to become 0.5.
  if (index >= kNumericColumns || percent == std::string::npos) {
    value = entry;
    return true;
  }
  double number = 0;
  // Only the text before the first "%" counts: "50% used" yields 50, and a lone "%" fails because
  // an empty string is not a number.
  if (!boost::conversion::try_lexical_convert(entry.substr(0, percent), number)) return false;
  std::ostringstream out;
  // Fixes "." as the decimal point whatever the global locale is, because SetCustomizedResult
  // parses this text back into a double.
  out.imbue(std::locale::classic());
  // Default precision rounds here: "12.3456789%" becomes "0.123457".
  out << number / 100;
  value = out.str();
  return true;
}

}  // namespace

void CExternalDeviceCustomCommandBaseResults::SetCommandColumns(uint16_t columnCount,
                                                                const std::vector<std::string>& entries) {
  // With a count of 3 and the entries "5", "x", "20%", Column1 becomes 5, Column2 keeps its old
  // value and Column3 becomes 0.2. Columns without an entry are not cleared.
  for (std::size_t i = 0; i < columnCount && i < kMaxResultColumns && i < entries.size(); ++i) {
    std::string value;
    if (!ColumnValue(i, entries[i], value)) continue;
    SetCustomizedResult(static_cast<uint16_t>(i), value);
  }
}

}  // namespace configurator
}  // namespace kel
