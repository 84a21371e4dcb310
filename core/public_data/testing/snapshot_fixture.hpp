#pragma once
// Test helper: small snapshot documents to edit and serialise, and the client's test set-up
// against the fake service (a temporary folder, the service's URL and the test collector's key).
//   auto doc = small_document();               // one source, one series, one event
//   doc["series"][0]["points"] = nlohmann::json::array();
//   std::string body = doc.dump();
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace velmar::public_data::testing {

// 2025-01-01T00:00:00Z.
inline constexpr std::int64_t kNow = 1'735'689'600'000;

inline nlohmann::ordered_json small_source(std::string id = "treasury") {
  return {{"id", id},
          {"name", "US Treasury"},
          {"url", "https://treasury.example"},
          {"license", "Public domain"},
          {"termsUrl", "https://treasury.example/terms"},
          {"citation", "US Treasury"},
          {"status", "ok"},
          {"checkedAt", kNow - 3'600'000},
          {"lastSuccessAt", kNow - 3'600'000}};
}

inline nlohmann::ordered_json small_series(std::string id = "treasury.par.10y") {
  return {{"id", id},
          {"sourceId", "treasury"},
          {"title", "US Treasury yield, 10 years"},
          {"topic", "Rates"},
          {"region", "US"},
          {"unit", "Percent a year, par yield"},
          {"frequency", "daily"},
          {"revises", false},
          {"points", {{kNow - 2 * 86'400'000, 4.25}, {kNow - 86'400'000, 4.5}}}};
}

inline nlohmann::ordered_json small_event(std::string id = "fomc-1") {
  return {{"id", id},       {"sourceId", "treasury"}, {"time", kNow - 7'200'000}, {"allDay", false},
          {"title", "FOMC"}, {"kind", "fomc"},         {"scheduled", true}};
}

inline nlohmann::ordered_json small_document() {
  return {{"format", "velmar.public-data"},
          {"formatVersion", 1},
          {"generatedAt", kNow - 60'000},
          {"sources", {small_source()}},
          {"series", {small_series()}},
          {"events", {small_event()}}};
}

// A fresh folder below the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder()
      : path_(std::filesystem::temp_directory_path() /
              ("velmar-world-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))) {
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path path_;
};

}  // namespace velmar::public_data::testing
