#pragma once
// The application handle that commands and state constructors take: the user's folders and the
// addresses of the outside services. Tests point the services at loopback fakes.
#include <string>

#include "app/app_paths.hpp"

namespace velmar::app {

// Base URLs of the outside services; empty means the client's built-in production address.
struct ServiceEndpoints {
  std::string binance_api;
  std::string binance_archive;
  std::string world_data;
  std::string updates;
  // The collector key (64 hexadecimal digits) that a World data fake signs with; empty means the
  // built-in key. Only with `world_data`.
  std::string world_data_key{};
};

struct AppHandle {
  AppPaths paths;
  ServiceEndpoints services;
};

}  // namespace velmar::app
