#pragma once
// How the shell names a result's owner and reads a result value as a number, the same for the result views
// and for every output of a run.
#include <optional>
#include <string>

#include "kelhost/Scriptable.h"

namespace edc_host {

// The owner of a result as the files name it: "device/port" for a port, else the owner's name.
std::string OwnerLabel(const kel::framework::CScriptable* owner);

// The number a value text holds, if it is one.
std::optional<double> AsNumber(const std::string& text);

}  // namespace edc_host
