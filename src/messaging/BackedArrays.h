#pragma once
// Read-only uint32 arrays over a list of ids the plug-in already holds (the PortIdList of a request), so a
// request can carry the ids without building an ordinary array. They serve the message library through
// get_value_type, get_member_count, the uint32 getter and accept; every operation that would change them
// or read another element type throws Tm_exception. Owned by the message they are added to; used on one
// thread at a time.
#include <cstdint>
#include <vector>

#include "lynrpc/lynrpc.h"

namespace kel {
namespace configurator {

// The common behaviour; the derived classes only say where the ids live.
class Tm_backed_array_base : public lynrpc::Tm_array {
 public:
  ~Tm_backed_array_base() override = default;

  bool equals(const lynrpc::Tm_array& other) const override;  // always false
  void accept(lynrpc::Tm_visitor& visitor) const override;
  void clear() override;

  void add_member(int8_t value) override;
  void add_member(uint8_t value) override;
  void add_member(int16_t value) override;
  void add_member(uint16_t value) override;
  void add_member(int32_t value) override;
  void add_member(uint32_t value) override;
  void add_member(int64_t value) override;
  void add_member(uint64_t value) override;
  void add_member(double value) override;
  void add_member(bool value) override;
  void add_member(const std::string& value) override;
  void add_member(const lynrpc::Tm_struct& value) override;
  void add_member(const lynrpc::Tm_array& value) override;
  void add_member(const lynrpc::Tm_date& value) override;
  void add_member(const lynrpc::Tm_binary& value) override;
  void add_member(const lynrpc::Tm_file& value) override;
  void add_member_and_own(lynrpc::Tm_struct* value) override;
  void add_member_and_own(lynrpc::Tm_array* value) override;
  void add_member_and_own(lynrpc::Message* value) override;
  using lynrpc::Tm_array::add_member;

  int get_member_count() const override;
  lynrpc::Tm_value_type get_member_value_type(int index) const override;

  int8_t get_member_int8(int index) const override;
  uint8_t get_member_uint8(int index) const override;
  int16_t get_member_int16(int index) const override;
  uint16_t get_member_uint16(int index) const override;
  int32_t get_member_int32(int index) const override;
  uint32_t get_member_uint32(int index) const override;
  int64_t get_member_int64(int index) const override;
  uint64_t get_member_uint64(int index) const override;
  double get_member_double(int index) const override;
  bool get_member_bool(int index) const override;

  std::string get_member_string(int index) const override;
  const lynrpc::Tm_array& get_member_array(int index) const override;
  const lynrpc::Tm_struct& get_member_struct(int index) const override;
  lynrpc::Tm_date get_member_date(int index) const override;
  const lynrpc::Tm_binary& get_member_binary(int index) const override;
  const lynrpc::Tm_file& get_member_file(int index) const override;
  const lynrpc::Message& get_member_message(int index) const override;

 protected:
  Tm_backed_array_base();
  Tm_backed_array_base(const Tm_backed_array_base&) = default;

  virtual const uint32_t* Ids() const = 0;
  virtual int Count() const = 0;

 private:
  // The id at `index` for a getter of type `requested`: type first, then range, as the library checks.
  uint32_t Id(int index, lynrpc::Tm_value_type requested) const;
};

// Holds its own copy of the ids; clone makes another copy, so it stays valid after the caller's list is gone.
class Tm_copy_backed_array : public Tm_backed_array_base {
 public:
  explicit Tm_copy_backed_array(const std::vector<uint32_t>& ids);
  Tm_copy_backed_array(const uint32_t* start, int count);
  Tm_copy_backed_array(const Tm_copy_backed_array&) = default;
  ~Tm_copy_backed_array() override = default;

  lynrpc::Tm_array* clone() const override;

 protected:
  const uint32_t* Ids() const override { return m_ids.data(); }
  int Count() const override { return static_cast<int>(m_ids.size()); }

 private:
  std::vector<uint32_t> m_ids;
};

// Refers to `count` ids at `start` in the caller's list, which must outlive the array and every clone of it
// (clones refer to the same ids). Frees nothing of the caller's.
class Tm_backed_array : public Tm_backed_array_base {
 public:
  Tm_backed_array(const uint32_t* start, int count);
  explicit Tm_backed_array(const std::vector<uint32_t>& ids);
  Tm_backed_array(const Tm_backed_array&) = default;
  ~Tm_backed_array() override = default;

  lynrpc::Tm_array* clone() const override;
  void reserve(int count) override;

 protected:
  const uint32_t* Ids() const override { return m_start; }
  int Count() const override { return m_count; }

 private:
  const uint32_t* m_start;
  int m_count;
};

}  // namespace configurator
}  // namespace kel
