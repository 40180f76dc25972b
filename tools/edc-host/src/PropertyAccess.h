#pragma once
// Properties by name, generically through the meta-data: the shell knows no plug-in class. Values are
// texts as the host's property conversions read them (enumerations by member name); handle properties
// take object names, resolved by the caller. Under the task hold.
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "kelhost/MetaProperty.h"
#include "kelhost/Scriptable.h"

namespace edc_host {

// The property of that name along the object's class chain; throws std::runtime_error naming the known
// properties when there is none.
const kel::framework::CMetaProperty& FindPropertyByName(const kel::framework::CMetaClass& mc,
                                                        const std::string& name);

// Sets a scalar from items[0] or a collection from all items. Throws kel::framework::CKelException (or
// std::runtime_error) with the host's text when a value does not fit the property.
void SetPropertyFromTexts(kel::framework::CScriptable& obj, const kel::framework::CMetaProperty& prop,
                          const std::vector<std::string>& items);
// Handle properties: the handles themselves.
void SetHandleProperty(kel::framework::CScriptable& obj, const kel::framework::CMetaProperty& prop,
                       const std::vector<uint32_t>& handles);

// Why the host refuses `text` for a property of a number or bool type, with the type and its range:
// ""twenty" is not a number (u32, 0 to 4294967295)", "70000 is out of range (u16, 0 to 65535)";
// empty when it takes the text, and for the other types, whose refusals say enough.
std::string ValueProblem(const kel::framework::CMetaProperty& prop, const std::string& text);

class SecretMask;

// The value as JSON: numbers, bools and texts typed, enumerations by member name, collections as lists.
// Password properties show "***", and the input files' passwords are masked inside every text.
nlohmann::ordered_json PropertyToJson(const kel::framework::CScriptable& obj,
                                      const kel::framework::CMetaProperty& prop, const SecretMask& mask);
// The value as one line of text, masked as PropertyToJson masks it.
std::string PropertyToText(const kel::framework::CScriptable& obj, const kel::framework::CMetaProperty& prop,
                           const SecretMask& mask);

}  // namespace edc_host
