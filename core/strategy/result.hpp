#pragma once
// The core's error value and result type, as this library names them.
#include "support/coded_error.hpp"

namespace velmar::strategy {
using support::CodedError;
using support::fail;
using support::Result;
}  // namespace velmar::strategy
