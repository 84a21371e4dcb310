#pragma once
// Pinned kind ids: `<namespace>.<name>@<version>`.
//   check_kind_id("official.sma@1");   // ok
//   check_kind_id("official.sma");     // "version_pin": "official.sma"
#include <string_view>

#include "composition/result.hpp"

namespace velmar::composition {

// A head of a-z, 0-9, "_" and "." holding a ".", then "@" and a version 1 to 4,294,967,295
// without sign or leading zero. Fails with "version_pin".
[[nodiscard]] Result<void> check_kind_id(std::string_view kind);

}  // namespace velmar::composition
