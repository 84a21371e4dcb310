/*
 * Builds storage errors from a system error, a JSON error or a plain message, each under the one
 * code kStorageCode.
 */
#include "datasets/storage_error.hpp"

#include "support/files.hpp"

namespace velmar::datasets {

CodedError storage_io_error(const std::error_code& error) { return support::os_error(kStorageCode, error); }

CodedError storage_json_error(const support::JsonError& error) {
  return CodedError::make_owned(kStorageCode, error.text());
}

CodedError storage_error(std::string_view message) { return CodedError::make(kStorageCode, message); }

}  // namespace velmar::datasets
