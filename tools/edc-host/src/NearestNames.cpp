#include "NearestNames.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace edc_host {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The words of a name, lower case: "ExternalDevicePollingResults" gives external, device, polling, results;
// "edge1-s" gives edge, 1, s.
std::vector<std::string> Words(const std::string& name) {
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    if (!word.empty()) words.push_back(Lower(word));
    word.clear();
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c)) {
      flush();
      continue;
    }
    if (!word.empty()) {
      const unsigned char last = static_cast<unsigned char>(word.back());
      const bool newWord = (std::isupper(c) && std::islower(last)) || (std::isdigit(c) != std::isdigit(last));
      if (newWord) flush();
    }
    word += static_cast<char>(c);
  }
  flush();
  return words;
}

// How far a known name is from the given one: the given name's words it lacks, then the edit distance.
std::tuple<std::size_t, std::size_t> Nearness(const std::string& name, const std::vector<std::string>& words,
                                              const std::string& known) {
  const std::string lower = Lower(known);
  std::size_t missing = 0;
  for (const std::string& w : words) missing += lower.find(w) == std::string::npos ? 1 : 0;
  return {missing, EditDistance(name, known)};
}

}  // namespace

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
  const std::vector<std::string> words = Words(name);
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> order;  // missing, distance, position
  for (std::size_t i = 0; i < known.size(); ++i) {
    const auto [missing, distance] = Nearness(name, words, known[i]);
    order.emplace_back(missing, distance, i);
  }
  std::sort(order.begin(), order.end());
  std::vector<std::string> out;
  for (const auto& o : order) out.push_back(std::move(known[std::get<2>(o)]));
  return out;
}

std::string DidYouMean(const std::string& name, const std::vector<std::string>& known) {
  const std::vector<std::string> nearest = NearestFirst(name, known);
  // Nothing to say for the name itself; a slip of case only is worth a word.
  if (nearest.empty() || nearest.front() == name) return std::string();
  const std::vector<std::string> words = Words(name);
  const auto [missing, distance] = Nearness(name, words, nearest.front());
  // A few letters off, or every word of it there with some left out.
  const bool slip = distance <= std::max<std::size_t>(1, name.size() / 3);
  const bool wordsLeftOut = missing == 0 && words.size() >= 2;
  return slip || wordsLeftOut ? " (did you mean \"" + nearest.front() + "\"?)" : std::string();
}

}  // namespace edc_host
