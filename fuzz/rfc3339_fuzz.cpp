// RFC 3339 date-times as update manifests carry them.
#include <cstddef>
#include <cstdint>

#include "app/updater/rfc3339.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;

// Only accepted text is checked: the shortest form, such as 2024-03-01T00:00:00Z, takes 10 + 1 + 8
// + 1 = 20 bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = velmar::fuzz::text_of(data, size);
  if (app::updater::is_rfc3339_date_time(text)) {
    fuzz::require(text.size() >= 20, "a date-time has a date, a time and an offset");
  }
  return 0;
}
