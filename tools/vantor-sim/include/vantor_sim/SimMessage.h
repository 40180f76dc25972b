#pragma once
// The simulator's own plain view of a message: what it reads from requests and builds for replies and
// notifications. It converts to and from lynrpc::Message only at the edges (MessageConvert), so the answering
// logic and the recording never depend on the library's inner classes. Plain values, no sharing.
#include <cstdint>
#include <string>
#include <vector>

namespace vantor_sim {

enum class VType : uint8_t {
  Int8,
  UInt8,
  Int16,
  UInt16,
  Int32,
  UInt32,
  Int64,
  UInt64,
  Double,
  Bool,  // the simple types, codes 0..9
  Text,
  Array,
  Struct,
  Other
};

struct SimValue {
  VType type = VType::Text;
  int64_t i = 0;   // signed simple types
  uint64_t u = 0;  // unsigned simple types
  double d = 0;
  bool b = false;
  std::string s;                    // Text
  VType elementType = VType::Text;  // Array
  std::vector<SimValue> items;      // Array elements, struct member values
  std::vector<std::string> names;   // struct member names, parallel to items

  static SimValue text(std::string v);
  static SimValue boolean(bool v);
  static SimValue u8(uint8_t v);
  static SimValue u16(uint16_t v);
  static SimValue u32(uint32_t v);
  static SimValue u64(uint64_t v);
  static SimValue i64(int64_t v);
  static SimValue real(double v);
  static SimValue array(VType elementType, std::vector<SimValue> items = {});
  static SimValue texts(const std::vector<std::string>& v);
  static SimValue u32s(const std::vector<uint32_t>& v);
  static SimValue u16s(const std::vector<uint16_t>& v);

  // Struct building: `structure()` then add() member by member.
  static SimValue structure();
  SimValue& add(std::string name, SimValue v);

  const SimValue* field(const std::string& name) const;  // struct member by name
  bool isUnsigned() const;
  bool isSigned() const;
};

struct SimMember {
  uint32_t group = 1;
  std::string name;
  SimValue value;
};

struct SimMessage {
  std::string request;
  uint32_t msgType = 0;
  std::vector<SimMember> members;

  SimMessage& add(std::string name, SimValue v);
  const SimValue* find(const std::string& name) const;  // group 1

  // Lenient readers for request members: a missing member or one of another type gives the fallback.
  std::string text(const std::string& name) const;
  uint64_t unsignedValue(const std::string& name, uint64_t fallback = 0) const;
  std::vector<uint32_t> u32List(const std::string& name) const;
  std::vector<std::string> textList(const std::string& name) const;
};

}  // namespace vantor_sim
