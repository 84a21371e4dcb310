#pragma once
// The owner's AI data cutoff as kept in ai-cutoff.json, its checks, and the cutoff an AI run gets.
//   CutoffSetting s{.cutoff = "2024-01-01", .required = true};
//   std::string bytes = s.to_file_json();   // {"formatVersion":1,"cutoff":"2024-01-01","required":true}
//   VELMAR_TRY(CutoffSetting read, read_cutoff_setting(read_outcome));
//   VELMAR_TRY(std::optional<std::string> cutoff, require_ai_cutoff(read));
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "support/coded_error.hpp"

namespace velmar::runs {

inline constexpr std::string_view kCutoffFileName = "ai-cutoff.json";

struct CutoffSetting {
  // 1 in every written file; not checked when read.
  std::optional<std::uint32_t> format_version;
  // "YYYY-MM-DD"; none: no cutoff.
  std::optional<std::string> cutoff;
  // AI runs are refused while no cutoff is set.
  bool required = false;

  // The file's bytes: one compact object in the order formatVersion (always 1), cutoff, required.
  [[nodiscard]] std::string to_file_json() const;
  friend bool operator==(const CutoffSetting&, const CutoffSetting&) = default;
};

// The outcome of reading ai-cutoff.json whole: its bytes, or the operating system's error.
using CutoffFileRead = std::expected<std::string, std::error_code>;

// A missing file is no cutoff and not required; any other failure is "ai_cutoff_unreadable".
[[nodiscard]] support::Result<CutoffSetting> read_cutoff_setting(const CutoffFileRead& read);

// Nothing for no cutoff or a valid date; else the "ai_cutoff" error of the date check.
[[nodiscard]] support::Result<void> check_cutoff_date(const std::optional<std::string>& cutoff);

// The cutoff an AI run works under (none when none is set); "ai_cutoff_required" when the owner
// requires one and none is set.
[[nodiscard]] support::Result<std::optional<std::string>> require_ai_cutoff(const CutoffSetting& setting);

}  // namespace velmar::runs
