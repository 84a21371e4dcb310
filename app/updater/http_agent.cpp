/*
 * Collects the pieces an HttpAgent hands out into one buffer; a failed exchange returns its error
 * and drops what was collected.
 */
#include "app/updater/http_agent.hpp"

namespace velmar::app::updater {

support::Result<HttpBody> get_body(const HttpAgent& agent, const HttpRequest& request) {
  HttpBody body;
  VELMAR_TRY(body.status, agent.get(request, [&body](std::span<const std::uint8_t> piece, std::optional<std::uint64_t>) {
    body.bytes.insert(body.bytes.end(), piece.begin(), piece.end());
  }));
  return body;
}

}  // namespace velmar::app::updater
