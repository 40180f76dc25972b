/*
 * Builds owner labels and parses result texts strictly as numbers.
 */
#include "ResultValues.h"

#include <cstdlib>

#include "kelhost/ExternalDevicePort.h"

namespace edc_host {

std::string OwnerLabel(const kel::framework::CScriptable* owner) {
  if (owner == nullptr) return std::string();
  if (owner->IsTypeOf(kel::core::CExternalDevicePort::CLASS_ID) && owner->GetParent() != nullptr)
    return owner->GetParent()->GetName() + "/" + owner->GetName();
  return owner->GetName();
}

std::optional<double> AsNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text must be consumed: "1.5" gives 1.5, while "12 ms" stops at the space and gives
  // nothing.
  if (*end != '\0') return std::nullopt;
  return v;
}

}  // namespace edc_host
