// velmar-fake-exchange: the loopback fake of the exchange as a process, for end-to-end tests.
//   velmar-fake-exchange [--config FILE]
// Prints its base URL as its first line and stops when standard input closes. FILE holds the
// switches as JSON (the archive's, and the market-data API's under "api"); POST /_fake/config
// replaces them while it runs.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string_view>

#include "fake_exchange.hpp"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (argc != 1 && !(argc == 3 && std::string_view(argv[1]) == "--config")) {
    std::fprintf(stderr, "usage: velmar-fake-exchange [--config FILE]\n");
    return 2;
  }
  velmar::fakes::FakeExchange exchange;
  if (argc == 3) {
    try {
      std::ifstream file(argv[2]);
      exchange.configure(nlohmann::json::parse(file));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velmar-fake-exchange: %s\n", e.what());
      return 2;
    }
  }
  std::printf("%s\n", exchange.base_url().c_str());
  std::fflush(stdout);
  char buf[256];
  while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
  }
  return 0;
}
