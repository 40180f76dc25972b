#pragma once
// Arrays with storage of their own, as a plug-in derives them from Tm_array.
#include <cstdint>
#include <vector>

#include <lynrpc/lynrpc.h>

namespace lynrpc_test {

// Ids served from the caller's list, which must outlive the array.
class IdListArray : public lynrpc::Tm_array {
 public:
  IdListArray(const std::vector<uint32_t>& ids, int reportedCount = -1)
      : Tm_array(lynrpc::Tm_value_container{lynrpc::TMV_UINT32, {}}),
        m_ids(ids),
        m_reported(reportedCount < 0 ? static_cast<int>(ids.size()) : reportedCount) {}
  Tm_array* clone() const override { return new IdListArray(*this); }
  bool equals(const Tm_array&) const override { return false; }
  int get_member_count() const override { return m_reported; }
  void accept(lynrpc::Tm_visitor& visitor) const override {
    for (uint32_t id : m_ids) visitor.visit_uint32(id);
  }
  uint32_t get_member_uint32(int index) const override {
    if (index < 0 || index >= m_reported) throw Tm_out_of_range_exception(index, 0, m_reported - 1);
    return m_ids[static_cast<std::size_t>(index)];
  }

 private:
  const std::vector<uint32_t>& m_ids;
  int m_reported;
};

}  // namespace lynrpc_test
