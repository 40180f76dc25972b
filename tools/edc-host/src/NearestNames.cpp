#include "NearestNames.h"

#include <algorithm>
#include <cctype>

namespace edc_host {

std::size_t EditDistance(const std::string& a, const std::string& b) {
  const auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  // One row of the table at a time.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<std::string> NearestFirst(const std::string& name, std::vector<std::string> known) {
  std::vector<std::pair<std::size_t, std::size_t>> order;  // distance, position
  for (std::size_t i = 0; i < known.size(); ++i) order.emplace_back(EditDistance(name, known[i]), i);
  std::stable_sort(order.begin(), order.end());
  std::vector<std::string> out;
  for (const auto& o : order) out.push_back(std::move(known[o.second]));
  return out;
}

std::string DidYouMean(const std::string& name, const std::vector<std::string>& known) {
  const std::vector<std::string> nearest = NearestFirst(name, known);
  if (nearest.empty()) return std::string();
  const std::size_t distance = EditDistance(name, nearest.front());
  if (distance == 0 || distance > std::max<std::size_t>(1, name.size() / 3)) return std::string();
  return " (did you mean \"" + nearest.front() + "\"?)";
}

}  // namespace edc_host
