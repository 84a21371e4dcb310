/*
 * Reads the fake service's switches from a JSON object. Reading starts from the defaults and each
 * key overwrites one field, so {"status": 500} changes the status alone and nothing carries over
 * from earlier switches. Unknown keys and answer names are refused, which keeps a misspelt switch
 * from passing unnoticed.
 */
#include "snapshot_switches.hpp"

#include <array>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace velmar::fakes {
namespace {

constexpr std::array<std::pair<std::string_view, SnapshotAnswer>, 5> kAnswers{{
    {"signed", SnapshotAnswer::signed_body},
    {"unsigned", SnapshotAnswer::unsigned_body},
    {"bad_signature", SnapshotAnswer::bad_signature},
    {"non_ascii_signature", SnapshotAnswer::non_ascii_signature},
    {"oversized", SnapshotAnswer::oversized},
}};

SnapshotAnswer answer_of(const std::string& text) {
  for (const auto& [name, answer] : kAnswers)
    if (name == text) return answer;
  throw std::invalid_argument("unknown snapshot answer " + text);
}

}  // namespace

SnapshotSwitches snapshot_switches_from_json(const nlohmann::json& value) {
  SnapshotSwitches s;
  try {
    if (!value.is_object()) throw std::invalid_argument("the snapshot switches must be an object");
    for (const auto& [key, v] : value.items()) {
      if (key == "generatedAt") s.generated_at = v.get<std::int64_t>();
      else if (key == "body") s.body = v.get<std::string>();
      else if (key == "signature") s.signature = v.get<std::string>();
      else if (key == "answer") s.answer = answer_of(v.get<std::string>());
      else if (key == "status") s.status = v.get<int>();
      else if (key == "delayMs") s.delay_ms = v.get<int>();
      else throw std::invalid_argument("unknown snapshot switch " + key);
    }
  } catch (const nlohmann::json::exception& e) {
    // A value of the wrong type throws the JSON library's own exception; callers get the one
    // documented type instead.
    throw std::invalid_argument(e.what());
  }
  return s;
}

}  // namespace velmar::fakes
