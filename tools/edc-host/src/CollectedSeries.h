#pragma once
// A time series collected by a result view: the values of one property of one result object, one point
// per collection. Plain data, masked already, for every output of a run to read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace edc_host {

struct SeriesPoint {
  int64_t timeMs = 0;            // ms since the epoch (UTC) of the collection
  std::string text;              // the value as the result showed it
  std::optional<double> number;  // the same value when it is a number
};

struct CollectedSeries {
  std::string view;         // the view's name
  std::string name;         // the handler's series name, else object + "." + the property's display name
  std::string resultClass;  // meta-class name
  std::string object;       // the result's owner: "device/port", a session or device name
  std::string result;       // the result object's name
  std::string property;     // property name
  std::vector<SeriesPoint> points;
};

}  // namespace edc_host
