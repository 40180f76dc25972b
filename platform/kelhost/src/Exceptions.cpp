#include "kelhost/Exceptions.h"
