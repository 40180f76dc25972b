#pragma once
// CaselessStringCmp lives with the other text helpers.
#include "kelhost/StringUtil.h"
