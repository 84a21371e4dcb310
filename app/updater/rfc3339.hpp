#pragma once
// RFC 3339 date-times: "2026-12-21T10:00:00Z", "2026-12-21T10:00:00.5+01:00".
#include <string_view>

namespace velmar::app::updater {

// True for a full date, "T", a full time with optional fraction and an offset ("Z" or ±HH:MM);
// "t" and "z" are accepted as the RFC allows. Fields must be in range (days by month and leap year).
[[nodiscard]] bool is_rfc3339_date_time(std::string_view text);

}  // namespace velmar::app::updater
