// The meta-data of the frame's classes as the host's registries hold it after the library loaded, against
// the golden rows of data/metadata-golden.json (MetaDataGolden.h).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "MetaDataGolden.h"
#include "kelhost/MetaClassManager.h"
#include "kelhost/MetaEnumerationInfo.h"
#include "kelhost/MetaProperty.h"
#include "kelhost/ModelTypes.h"
#include "kelhost/RelationManager.h"
#include "library/ExternalDeviceOption.h"

namespace kel {
namespace configurator {
namespace {

using ::edc_frame_test::Attributes;
using ::edc_frame_test::ClassRow;
using ::edc_frame_test::EnumRow;
using ::edc_frame_test::PropertyRow;
using ::edc_frame_test::RelationRow;
using ::kel::framework::Attribute;
using ::kel::framework::CMetaClass;
using ::kel::framework::CMetaClassManager;
using ::kel::framework::CMetaProperty;
using ::kel::framework::CRelationManager;
using ::kel::framework::MetaEnumerationInfo;
using ::kel::framework::RelationInfo;

// Read once; a malformed file throws again in every test, so each one fails naming the file and the place.
const ::edc_frame_test::MetaDataGolden& Golden() {
  static const ::edc_frame_test::MetaDataGolden golden =
      ::edc_frame_test::ReadMetaDataGolden(EDC_METADATA_GOLDEN);
  return golden;
}

// Looks a class up by its registered name and turns a missing one into an exception, so callers
// can chain calls on the result without a null check. GoogleTest reports the exception as a
// failure of the running test and the rest of that test is skipped. The result refers to the
// manager's own object, which is why the tests can compare its address with other lookups.
const CMetaClass& ClassNamed(const std::string& name) {
  const CMetaClass* mc = CMetaClassManager::Instance().GetClass(name);
  if (mc == nullptr) throw std::runtime_error("class not registered: " + name);
  return *mc;
}

// Flattens the attributes of a class or of a property into name and text pairs that a table row
// can be compared with. It is a template because CMetaClass and CMetaProperty are both passed in,
// and all it needs from either is GetAttributes.
template <typename T>
Attributes AttributesOf(const T& holder) {
  Attributes out;
  // Values are taken through ToString, so a flag is expected as the text "true" in the tables. The
  // order of GetAttributes is kept, which makes the later comparison sensitive to order.
  for (const Attribute* a : holder.GetAttributes()) out.emplace_back(a->GetName(), a->ToString());
  return out;
}

TEST(FrameClassTable, EveryClassIsRegisteredAsDescribed) {
  for (const ClassRow& row : Golden().classes) {
    SCOPED_TRACE(row.name);
    const CMetaClass& mc = ClassNamed(row.name);
    EXPECT_EQ(mc.GetName(), row.name);
    EXPECT_EQ(mc.GetClassId(), row.id);
    EXPECT_EQ(CMetaClassManager::Instance().GetClass(row.id), &mc);
    ASSERT_NE(mc.GetBase(), nullptr);
    EXPECT_EQ(mc.GetBase()->GetName(), row.base);
    EXPECT_EQ(mc.IsAbstract(), row.abstract);
    EXPECT_EQ(mc.IsInternal(), row.internal);
    EXPECT_EQ(mc.IsNoSave(), row.noSave);
    EXPECT_EQ(mc.GetDisplayName(), row.displayName);
    EXPECT_FALSE(mc.GetInfo().isSingleton);
    EXPECT_FALSE(mc.GetInfo().isReadOnly);
    EXPECT_EQ(mc.GetInfo().profile, "none");
    EXPECT_EQ(AttributesOf(mc), row.attributes);
  }
}

TEST(FrameClassTable, OnlyOptionsAndSessionAreMappedToTheDut) {
  for (const ClassRow& row : Golden().classes) {
    SCOPED_TRACE(row.name);
    const std::string name = row.name;
    const bool mapped = name == "ExternalDeviceOption" || name == "ExternalDeviceSession";
    EXPECT_EQ(ClassNamed(row.name).GetInfo().idlMapped, mapped ? "dut" : "na");
    EXPECT_EQ(ClassNamed(row.name).GetInfo().ilMapped, mapped ? "root" : "na");
  }
}

// Counts registrations by class number over everything the manager holds, which also covers
// plug-in classes that have no row in kClasses. The plug-in's numbers must fill 1 to 59 without a
// gap and without a repeat.
TEST(FrameClassTable, AllFiftyNineClassesOfThePlugInAreRegisteredOnce) {
  // Sixty counters, so that a class number can serve as the index directly. Slot 0 stays unused
  // because numbering starts at 1.
  std::vector<int> seen(60, 0);
  for (const CMetaClass* mc : CMetaClassManager::Instance().GetClasses()) {
    const uint32_t id = mc->GetClassId();
    // The manager also holds the host's classes. The top byte of the id, 0x31, picks out those of
    // this plug-in, and the others are passed over.
    if ((id & 0xFF000000u) != 0x31000000u) continue;
    // A class id must leave its low 12 bits free, as those number the members of the class. An id
    // such as 0x31012004 belongs to a property and would be rejected here.
    ASSERT_EQ(id & 0xFFFu, 0u) << mc->GetName();
    // Drops the member bits and masks off the plug-in byte. For 0x31033000 the shift gives 0x31033
    // and the mask leaves 0x033, which is class number 51.
    const uint32_t number = (id >> 12) & 0xFFFu;
    // Both bounds are fatal because the number is used as an index right after them. The mask
    // alone would let through values up to 4095, far beyond the 60 counters, and an id of
    // 0x31000000 would give the unused number 0.
    ASSERT_GE(number, 1u) << mc->GetName();
    ASSERT_LE(number, 59u) << mc->GetName();
    ++seen[number];
  }
  // Exactly one is required: a count of 0 means that the number was not registered, and a count of
  // 2 or more means that several registered classes share it.
  for (int n = 1; n <= 59; ++n) EXPECT_EQ(seen[n], 1) << "class number " << n;
}

TEST(FramePropertyTable, EveryPropertyIsRegisteredAsDescribed) {
  for (const PropertyRow& row : Golden().properties) {
    SCOPED_TRACE(row.className + "." + row.name);
    const CMetaClass& mc = ClassNamed(row.className);
    const CMetaProperty* p = mc.FindProperty(row.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetOwner(), &mc);
    EXPECT_EQ(p->GetId(), row.id);
    EXPECT_EQ(mc.FindProperty(row.id), p);
    EXPECT_STREQ(::kel::framework::PropertyTypeName(p->GetType()), row.type.c_str());
    EXPECT_EQ(p->GetDefaultText(), row.defaultText);
    EXPECT_EQ(p->GetMinOccurs(), row.minOccurs);
    EXPECT_EQ(p->GetMaxOccurs(), row.maxOccurs);
    EXPECT_EQ(p->GetCategory(), row.category);
    EXPECT_EQ(p->GetNotifyMode(), row.notifyMode);
    EXPECT_EQ(p->GetDisplayName(), row.displayName);
    EXPECT_EQ(p->IsReadOnly(), row.readOnly);
    EXPECT_EQ(p->IsNoSave(), row.noSave);
    EXPECT_EQ(p->IsInternal(), row.internal);
    EXPECT_FALSE(p->IsNullable());
    EXPECT_EQ(p->GetEnumName(), row.enumeration);
    if (!row.enumeration.empty()) {
      EXPECT_NE(p->GetEnumeration(), nullptr);
    }
    EXPECT_EQ(AttributesOf(*p), row.attributes);
  }
}

// Each class has exactly the properties of the rows, in the rows' order.
TEST(FramePropertyTable, ClassesHaveTheirPropertiesInTableOrder) {
  for (const ClassRow& cls : Golden().classes) {
    SCOPED_TRACE(cls.name);
    std::vector<std::string> expected, actual;
    for (const PropertyRow& row : Golden().properties)
      if (row.className == cls.name) expected.push_back(row.name);
    for (const CMetaProperty* p : ClassNamed(cls.name).GetProperties()) actual.push_back(p->GetName());
    EXPECT_EQ(actual, expected);
  }
}

// Looks at the raw tags behind a property, using one ordinary property as the sample, and then at
// a property of the options object for the two tags that differ there.
TEST(FramePropertyTable, KeysCommonToEveryPropertyAreFilledIn) {
  const CMetaProperty* wait = ClassNamed("ExternalDeviceCustomBaseCommand").FindProperty("WaitTime");
  ASSERT_NE(wait, nullptr);
  const auto& tags = wait->GetTagInfo();
  // All values are texts, including those that read like flags. The mapping tags are "true" or
  // "false" on a property, unlike on a class, where the same keys hold words such as "dut", "root"
  // or "na".
  const std::pair<const char*, const char*> expected[] = {
      {"nullable", "false"},       {"collectionType", "vector"},
      {"idlMapped", "true"},       {"ilMapped", "true"},
      {"format", "number"},        {"precision", ""},
      {"databaseType", "DEFAULT"}, {"isDataStream", "false"},
      {"isDeprecated", "false"},   {"replaces", ""}};
  for (const auto& kv : expected) {
    // Presence is checked apart from the value because "precision" and "replaces" are expected to
    // be empty, and an empty text by itself does not prove that the key was filled in.
    EXPECT_TRUE(tags.Has(kv.first)) << kv.first;
    EXPECT_EQ(tags.Get(kv.first), kv.second) << kv.first;
  }
  // The options object's properties are the ones not mapped.
  const auto& optionTags = ClassNamed("ExternalDeviceOption").FindProperty("TclLibPath")->GetTagInfo();
  // The property tag and the class setting of the same name are separate: the class
  // ExternalDeviceOption is expected to be mapped to "dut", while this property of it is not
  // mapped.
  EXPECT_EQ(optionTags.Get("idlMapped"), "false");
  EXPECT_EQ(optionTags.Get("ilMapped"), "false");
}

TEST(FrameEnumerations, AreRegisteredWithTheirClassesInOrder) {
  for (const EnumRow& row : Golden().enumerations) {
    SCOPED_TRACE(row.className + "." + row.name);
    const CMetaClass& mc = ClassNamed(row.className);
    const MetaEnumerationInfo* e = mc.FindEnumeration(row.name);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->IsFlags());
    ASSERT_EQ(e->GetEntries().size(), row.entries.size());
    for (std::size_t i = 0; i < row.entries.size(); ++i) {
      EXPECT_EQ(e->GetEntries()[i].name, row.entries[i].name);
      EXPECT_EQ(e->GetEntries()[i].displayText, row.entries[i].displayText);
      EXPECT_EQ(e->GetEntries()[i].value, row.entries[i].value);
    }
  }
  // Only the classes of those rows own enumerations.
  for (const ClassRow& cls : Golden().classes) {
    std::size_t expected = 0;
    for (const EnumRow& row : Golden().enumerations) expected += row.className == cls.name;
    EXPECT_EQ(ClassNamed(cls.name).GetEnumerations().size(), expected) << cls.name;
  }
}

// Covers both cases of an enumerated property within one class: Application takes its enumeration
// from another class, and ExecutionMode takes it from its own.
TEST(FrameEnumerations, ForeignEnumerationIsResolvedThroughItsOwner) {
  const CMetaProperty* app = ClassNamed("ExternalDeviceRunConfigCommand").FindProperty("Application");
  ASSERT_NE(app, nullptr);
  // The property stores the id of the class that owns the enumeration, here that of the options
  // class and not that of the command.
  EXPECT_EQ(app->GetEnumClassId(), CExternalDeviceOption::CLASS_ID);
  // Without this check the address comparison below would also pass if both sides were null.
  ASSERT_NE(app->GetEnumeration(), nullptr);
  // The same object is required, not an equal copy, so the property and the owning class share a
  // single definition.
  EXPECT_EQ(app->GetEnumeration(),
            ClassNamed("ExternalDeviceOption").FindEnumeration("DeviceVantorTypeEnum"));
  const CMetaProperty* mode = ClassNamed("ExternalDeviceRunConfigCommand").FindProperty("ExecutionMode");
  // For an enumeration of its own the stored id is that of the command class itself, 0x31033000.
  EXPECT_EQ(mode->GetEnumClassId(), 0x31033000u);
}

TEST(FrameRelations, AreRegisteredAsDescribed) {
  for (const RelationRow& row : Golden().relations) {
    SCOPED_TRACE(row.id);
    const RelationInfo* r = CRelationManager::Instance().FindRelation(row.id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, row.name);
    EXPECT_EQ(r->typeName, row.type);
    EXPECT_EQ(r->srcClassRef, row.src);
    EXPECT_EQ(r->dstClassRef, row.dst);
    EXPECT_EQ(r->minOccurs, row.minOccurs);
    EXPECT_EQ(r->maxOccurs, row.maxOccurs);
    EXPECT_TRUE(r->saveAtSource);
    EXPECT_FALSE(r->allowDuplicate);
    EXPECT_FALSE(r->embedSrcInIlClass);
    EXPECT_FALSE(r->embedDstInIlClass);
    EXPECT_EQ(r->srcName, "none");
    EXPECT_EQ(r->dstName, "none");
  }
}

// The reader refuses what it cannot take as rows, naming the place, rather than checking fewer rows.
TEST(FrameGoldenFile, MalformedFilesAreRefusedNamingThePlace) {
  const std::string valid = R"({
  "classes": {"columns": ["name", "id", "base", "abstract", "internal", "noSave", "displayName", "attributes"],
              "rows": [["C", "0x31001000", "B", false, false, false, "", [["K", "V"]]]]},
  "properties": {"columns": ["class", "name", "id", "type", "default", "minOccurs", "maxOccurs", "category",
                             "notifyMode", "displayName", "readOnly", "noSave", "internal", "enumeration",
                             "attributes"],
                 "rows": [["C", "P", "0x31001002", "u8", "", 1, "unbounded", "config", "none", "", false, false,
                           false, "", []]]},
  "enumerations": {"columns": ["class", "enumeration", "entry", "displayText", "value"],
                   "rows": [["C", "E", "A", "a", 0], ["C", "E", "B", "b", 1], ["C", "F", "X", "x", 0]]},
  "relations": {"columns": ["id", "name", "type", "source", "destination", "minOccurs", "maxOccurs"],
                "rows": [["0x31001001", "R", "ParentChild", "S", "C", 1, 1]]}
})";
  const ::edc_frame_test::MetaDataGolden golden = ::edc_frame_test::ParseMetaDataGolden(valid, "g.json");
  ASSERT_EQ(golden.enumerations.size(), 2u);
  EXPECT_EQ(golden.enumerations[0].entries.size(), 2u);
  EXPECT_EQ(golden.properties.at(0).maxOccurs, ::kel::framework::kUnboundedOccurs);
  EXPECT_EQ(golden.classes.at(0).attributes, (Attributes{{"K", "V"}}));

  const struct {
    std::string from, to;  // the change to the valid text
    std::string error;     // the start of the error text
  } cases[] = {
      {"\"R\", \"ParentChild\"", "\"R\" \"ParentChild\"",
       "g.json: not valid JSON: [json.exception.parse_error.101] parse error at line 12"},
      {"\"relations\"", "\"relation\"", "g.json: unknown section \"relation\""},
      {"\"base\", \"abstract\"", "\"abstract\", \"base\"",
       "g.json: section \"classes\": columns are [\"name\",\"id\",\"abstract\",\"base\""},
      {"\"rows\": [[\"C\", \"0x31001000\"", "\"rows\": [], \"more\": [[\"C\", \"0x31001000\"",
       "g.json: section \"classes\": expected an object with \"columns\" and \"rows\" only"},
      {"\"V\"]]]]}", "\"V\"]]], []]}",
       "g.json: section \"classes\", row 2: expected an array of 8 cells, got []"},
      {"\"0x31001002\"", "\"31001002\"",
       "g.json: section \"properties\", row 1, column \"id\": expected an id such as \"0x31001000\", got "
       "\"31001002\""},
      {"[\"C\", \"0x31001000\", \"B\", false", "[\"C\", \"0x31001000\", \"B\", \"false\"",
       "g.json: section \"classes\", row 1, column \"abstract\": expected true or false, got \"false\""},
      {"\"unbounded\"", "-1",
       "g.json: section \"properties\", row 1, column \"maxOccurs\": expected a count or \"unbounded\", got "
       "-1"},
      {"[[\"K\", \"V\"]]", "[[\"K\"]]",
       "g.json: section \"classes\", row 1, column \"attributes\": expected a list of [name, value] pairs"},
      {"[\"C\", \"F\", \"X\", \"x\", 0]", "[\"C\", \"F\", \"X\", \"x\", 0], [\"C\", \"E\", \"Z\", \"z\", 2]",
       "g.json: section \"enumerations\", row 4: C.E continues after other rows (its first row is 1)"},
  };
  for (const auto& c : cases) {
    std::string text = valid;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    try {
      ::edc_frame_test::ParseMetaDataGolden(text, "g.json");
      ADD_FAILURE() << "accepted: " << c.to;
    } catch (const ::edc_frame_test::GoldenFileError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << e.what();
    }
  }
  EXPECT_THROW(::edc_frame_test::ReadMetaDataGolden(std::string(EDC_METADATA_GOLDEN) + ".missing"),
               ::edc_frame_test::GoldenFileError);
}

}  // namespace
}  // namespace configurator
}  // namespace kel
