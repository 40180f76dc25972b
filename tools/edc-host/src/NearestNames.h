#pragma once
// The known names nearest to a misspelt one, for the "did you mean" of an input error.
#include <cstddef>
#include <string>
#include <vector>

namespace edc_host {

// The Levenshtein distance, letters compared without case (a case slip costs nothing).
std::size_t EditDistance(const std::string& a, const std::string& b);

// `known` ordered nearest first: by the words of `name` a known name lacks ("PollingResults" lacks none of
// "CustomPollingCommandResults"), then by EditDistance, then as given.
std::vector<std::string> NearestFirst(const std::string& name, std::vector<std::string> known);

// " (did you mean \"X\"?)" for the nearest known name when it is near enough to be a slip (at most a
// third of the name's letters away, or all of its words there with some left out), else empty.
std::string DidYouMean(const std::string& name, const std::vector<std::string>& known);

}  // namespace edc_host
