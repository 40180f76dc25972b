/*
 * Holds one tagged value, a bool or a text, under a type number and a name. The base class stores
 * everything, and the macro-made subclasses only fix the number and the name, so code holding an
 * Attribute pointer can read any of them without a cast. IsBool tells which of the two values is
 * meaningful. There are no setters, so the value given at construction stays unless the whole
 * object is assigned.
 */
#pragma once
// Attributes: typed meta-data objects attached to a meta-class or a meta-property (type number, name,
// value bool or text). Attribute objects are static meta objects; classes and properties keep pointers.
#include <cstdint>
#include <string>

namespace kel {
namespace framework {

// Type numbers of the host's attributes.
namespace AttributeTypes {
// Each number becomes the TYPE of the matching class below and is what GetType returns, so two
// attributes sharing one could not be told apart by type.
constexpr uint32_t IsPropertyResettable = 0xd;
constexpr uint32_t RequireApplyToIL = 0x1000021;
constexpr uint32_t Sequenceable = 0x1000023;
constexpr uint32_t CommandCategory = 0x1000024;
constexpr uint32_t CommandDescription = 0x1000025;
constexpr uint32_t ValidHandleTypes = 0x1000026;
constexpr uint32_t PropertyDescription = 0x1000027;
constexpr uint32_t ResultPropertyMarkForEotSave = 0x1000029;
// The numbers are hexadecimal, so 0x100002a to 0x100002f lie unused between this one and the one
// before.
constexpr uint32_t ResultPropertyIsDefaultForSubscription = 0x1000030;
}  // namespace AttributeTypes

class Attribute {
 public:
  Attribute(uint32_t type, const std::string& name, bool value)
      : m_type(type), m_name(name), m_isBool(true), m_bool(value) {}
  Attribute(uint32_t type, const std::string& name, const std::string& value)
      : m_type(type), m_name(name), m_isBool(false), m_text(value) {}
  // Without this overload a string literal would pick the bool constructor, because pointer to
  // bool is a built-in conversion and beats the one to std::string. A null pointer gives an empty
  // text.
  Attribute(uint32_t type, const std::string& name, const char* value)
      : Attribute(type, name, std::string(value ? value : "")) {}
  virtual ~Attribute() = default;

  uint32_t GetType() const { return m_type; }
  const std::string& GetName() const { return m_name; }
  bool IsBool() const { return m_isBool; }
  // Does not check the kind: a text attribute answers false here, and a bool attribute gives an
  // empty GetStringValue.
  bool GetBoolValue() const { return m_bool; }
  const std::string& GetStringValue() const { return m_text; }
  // "true"/"false" for bool attributes, the text otherwise.
  std::string ToString() const { return m_isBool ? (m_bool ? "true" : "false") : m_text; }

 private:
  uint32_t m_type;
  std::string m_name;
  bool m_isBool;
  bool m_bool = false;
  std::string m_text;
};

// The default of true lets a bare declaration switch the mark on; pass false to state the opposite
// explicitly.
#define KEL_BOOL_ATTRIBUTE(Cls, TypeNo, Name)                         \
  class Cls : public Attribute {                                      \
   public:                                                            \
    static constexpr uint32_t TYPE = TypeNo;                          \
    explicit Cls(bool value = true) : Attribute(TYPE, Name, value) {} \
  };
#define KEL_TEXT_ATTRIBUTE(Cls, TypeNo, Name)                                \
  class Cls : public Attribute {                                             \
   public:                                                                   \
    static constexpr uint32_t TYPE = TypeNo;                                 \
    explicit Cls(const std::string& value) : Attribute(TYPE, Name, value) {} \
  };

// For example, AttributeSequenceable() has type 0x1000023 and ToString "true".
KEL_BOOL_ATTRIBUTE(AttributeSequenceable, AttributeTypes::Sequenceable, "Sequenceable")
KEL_BOOL_ATTRIBUTE(AttributeRequireApplyToIL, AttributeTypes::RequireApplyToIL, "RequireApplyToIL")
KEL_TEXT_ATTRIBUTE(AttributeCommandCategory, AttributeTypes::CommandCategory, "CommandCategory")
KEL_TEXT_ATTRIBUTE(AttributeCommandDescription, AttributeTypes::CommandDescription, "CommandDescription")
KEL_TEXT_ATTRIBUTE(AttributeValidHandleTypes, AttributeTypes::ValidHandleTypes, "ValidHandleTypes")
KEL_TEXT_ATTRIBUTE(AttributePropertyDescription, AttributeTypes::PropertyDescription, "PropertyDescription")
KEL_BOOL_ATTRIBUTE(AttributeResultPropertyMarkForEotSave, AttributeTypes::ResultPropertyMarkForEotSave,
                   "ResultPropertyMarkForEotSave")
KEL_BOOL_ATTRIBUTE(AttributeResultPropertyIsDefaultForSubscription,
                   AttributeTypes::ResultPropertyIsDefaultForSubscription,
                   "ResultPropertyIsDefaultForSubscription")
KEL_BOOL_ATTRIBUTE(AttributeIsPropertyResettable, AttributeTypes::IsPropertyResettable,
                   "IsPropertyResettable")

#undef KEL_BOOL_ATTRIBUTE
#undef KEL_TEXT_ATTRIBUTE

}  // namespace framework
}  // namespace kel
