/*
 * Takes the refusal texts from the shared decoders in support::decode and keeps only the message
 * of their errors, since the caller adds the argument and command names itself.
 */
#include "app/dispatch/arg_reasons.hpp"

#include "support/json_decode.hpp"

namespace velmar::app {

std::string describe_found(const nlohmann::json& found) { return support::decode::unexpected_text(found); }

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
  return support::decode::invalid_type(found, expected).message;
}

std::string invalid_value(const nlohmann::json& found, std::string_view expected) {
  return support::decode::invalid_value(support::decode::unexpected_text(found), expected).message;
}

}  // namespace velmar::app
