#pragma once
// The "dataset_storage" errors shared by the dataset store, the run store and the tries journal.
//   return fail(storage_io_error(ec));                     // "dataset_storage": "No such file or directory"
//   return fail(storage_error("Run report exceeds 32 MiB."));
#include <string_view>
#include <system_error>

#include "datasets/result.hpp"
#include "support/json.hpp"

namespace velmar::datasets {

// The code of every storage failure, also passed to the file helpers of core/support.
inline constexpr std::string_view kStorageCode = "dataset_storage";

// The operating system's description of a file-system error.
[[nodiscard]] CodedError storage_io_error(const std::error_code& error);
// The JSON library's description of a reading or writing error.
[[nodiscard]] CodedError storage_json_error(const support::JsonError& error);
// A fixed message.
[[nodiscard]] CodedError storage_error(std::string_view message);

}  // namespace velmar::datasets
