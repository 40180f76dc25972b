/*
 * Builds the texts of the range and type errors and keeps the numbers beside them, so that a
 * handler need not parse the text.
 */
#include "lynrpc/TmExceptions.h"

#include "lynrpc/TmTypes.h"

namespace lynrpc {

// Both bounds are inclusive: index 5 in a list of three gives the range [0, 2].
Tm_out_of_range_exception::Tm_out_of_range_exception(int64_t index, int64_t lowest, int64_t highest)
    : Tm_exception("index " + std::to_string(index) + " is out of range [" + std::to_string(lowest) + ", " +
                   std::to_string(highest) + "]"),
      m_index(index),
      m_lowest(lowest),
      m_highest(highest) {}

// Supplies a general text; callers that know the member's name pass their own to the constructor
// below.
Tm_type_mismatch_exception::Tm_type_mismatch_exception(int elementType, int requestedType)
    : Tm_type_mismatch_exception(elementType, requestedType,
                                 "type mismatch: the value is " + tm_type_name(elementType) + ", not " +
                                     tm_type_name(requestedType)) {}

Tm_type_mismatch_exception::Tm_type_mismatch_exception(int elementType, int requestedType,
                                                       const std::string& text)
    : Tm_exception(text), m_elementType(elementType), m_requestedType(requestedType) {}

}  // namespace lynrpc
