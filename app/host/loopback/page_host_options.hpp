#pragma once
// The command line of velmar-page-host:
//   velmar-page-host --data-dir DIR [--downloads-dir DIR] [--port N] [--service NAME=URL]...
//                    [--world-data-key HEX]
// NAME is binance-api, binance-archive, world-data or updates: a loopback fake for that service.
// HEX is the Ed25519 public key (64 hexadecimal digits) the World data fake signs with.
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "app/app_handle.hpp"

namespace velmar::app {

struct PageHostOptions {
  AppHandle app;  // downloads default to DIR/Downloads, so a test touches nothing of the user's
  std::uint16_t port = 0;
};

// The options, or the text of what is wrong with them.
[[nodiscard]] std::expected<PageHostOptions, std::string> parse_page_host_options(std::span<const char* const> argv);

}  // namespace velmar::app
