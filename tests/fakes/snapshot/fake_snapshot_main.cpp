// velmar-fake-snapshot: the loopback fake of the public data snapshot service as a process, for
// end-to-end tests.
//   velmar-fake-snapshot [--config FILE]
// Prints its base URL as its first line and the test collector's public key (64 hexadecimal
// digits) as its second, and stops when standard input closes. FILE holds the switches as JSON;
// POST /_fake/config replaces them while it runs.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "fake_snapshot_service.hpp"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  if (argc != 1 && !(argc == 3 && std::string_view(argv[1]) == "--config")) {
    std::fprintf(stderr, "usage: velmar-fake-snapshot [--config FILE]\n");
    return 2;
  }
  velmar::fakes::FakeSnapshotService service;
  if (argc == 3) {
    try {
      std::ifstream file(argv[2]);
      service.set_switches(velmar::fakes::snapshot_switches_from_json(nlohmann::json::parse(file)));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "velmar-fake-snapshot: %s\n", e.what());
      return 2;
    }
  }
  std::printf("%s\n%s\n", service.base_url().c_str(), service.collector().public_key_hex().c_str());
  std::fflush(stdout);
  char buf[256];
  while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
  }
  return 0;
}
