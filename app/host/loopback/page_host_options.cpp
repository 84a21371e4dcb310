/*
 * Turns flag and value pairs into PageHostOptions, stopping at the first error and returning its
 * text. What depends on several flags is settled after the loop, so their order does not matter; a
 * repeated flag overwrites its earlier value.
 */
#include "app/host/loopback/page_host_options.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "public_data/snapshot_signature.hpp"

namespace velmar::app {
namespace {

using Error = std::unexpected<std::string>;

// Pairs each NAME with the member it sets; a new service also belongs in the error text of
// set_service.
constexpr std::array<std::pair<std::string_view, std::string ServiceEndpoints::*>, 4> service_names{{
    {"binance-api", &ServiceEndpoints::binance_api},
    {"binance-archive", &ServiceEndpoints::binance_archive},
    {"world-data", &ServiceEndpoints::world_data},
    {"updates", &ServiceEndpoints::updates},
}};

std::optional<std::uint16_t> port_of(std::string_view text) {
  std::uint16_t port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  // Parsing stops at the first unusable character, so "80x" yields 80 with `end` before the x and
  // is refused here; "65536" overflows the type and sets `ec`.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return port;
}

std::expected<void, std::string> set_service(ServiceEndpoints& services, std::string_view assignment) {
  auto eq = assignment.find('=');
  for (const auto& [name, field] : service_names)
    if (eq != std::string_view::npos && assignment.substr(0, eq) == name) {
      // Only the first '=' splits, so the value may contain more: "updates=a=b" stores "a=b".
      services.*field = std::string(assignment.substr(eq + 1));
      return {};
    }
  return Error("--service takes NAME=URL with NAME binance-api, binance-archive, world-data or updates");
}

}  // namespace

std::expected<PageHostOptions, std::string> parse_page_host_options(std::span<const char* const> argv) {
  PageHostOptions options;
  std::optional<std::filesystem::path> data_dir, downloads_dir;
  for (std::size_t i = 1; i < argv.size(); i += 2) {
    std::string_view flag = argv[i];
    if (i + 1 >= argv.size()) return Error(std::string(flag) + " needs a value");
    std::string_view value = argv[i + 1];
    if (flag == "--data-dir") data_dir = std::filesystem::absolute(value);
    else if (flag == "--downloads-dir") downloads_dir = std::filesystem::absolute(value);
    else if (flag == "--port") {
      auto port = port_of(value);
      if (!port) return Error("--port takes a number from 0 to 65535");
      options.port = *port;
    } else if (flag == "--service") {
      if (auto set = set_service(options.app.services, value); !set) return Error(set.error());
    } else if (flag == "--world-data-key") {
      // The decoded key serves only as a check; the options keep the hexadecimal text.
      if (!public_data::collector_key_from_hex(value)) return Error("--world-data-key takes 64 hexadecimal digits");
      options.app.services.world_data_key = std::string(value);
    } else return Error("unknown option " + std::string(flag));
  }
  if (!data_dir) return Error("--data-dir DIR is required");
  // Checked after the loop because --service may follow the key; an empty URL, as in
  // "world-data=", counts as none.
  if (!options.app.services.world_data_key.empty() && options.app.services.world_data.empty())
    return Error("--world-data-key needs --service world-data=URL");
  options.app.paths = AppPaths{*data_dir, downloads_dir.value_or(*data_dir / "Downloads")};
  return options;
}

}  // namespace velmar::app
