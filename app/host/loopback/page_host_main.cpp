// velmar-page-host: the application behind the loopback host, for tests and development.
// Prints the page's address as its first line and stops when standard input closes.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "app/generated_context.hpp"
#include "app/host/loopback/loopback_host.hpp"
#include "app/host/loopback/page_host_options.hpp"
#include "support/allocator.hpp"

// Parses the command line, builds the application and gives the main thread to the loopback host,
// until a detached thread sees standard input end and calls quit(). It exits with 2 for a bad
// command line and with 1 when the context or the host cannot be made. The outbox holds the host
// from before setup() until after on_exit().
int main(int argc, char** argv) {
  using namespace velmar::app;
  std::signal(SIGPIPE, SIG_IGN);
  velmar::support::tune_allocator();
  auto options = parse_page_host_options(std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  if (!options) {
    std::fprintf(stderr,
                 "velmar-page-host: %s\nusage: velmar-page-host --data-dir DIR [--downloads-dir DIR] [--port N] "
                 "[--service NAME=URL]... [--world-data-key HEX]\n",
                 options.error().c_str());
    return 2;
  }
  auto context = generate_context(embedded_asset_table());
  if (!context) {
    std::fprintf(stderr, "velmar-page-host: %s\n", context.error().display().c_str());
    return 1;
  }
  Application app(options->app);
  auto host = LoopbackHost::start(app, {.port = options->port, .assets = context->assets});
  if (!host) {
    std::fprintf(stderr, "velmar-page-host: %s\n", host.error().c_str());
    return 1;
  }
  app.outbox().attach(host->get());
  app.setup();
  std::printf("%s\n", (*host)->url().c_str());
  // Output to a pipe is fully buffered, so without this flush a parent process could wait for the
  // address while run() blocks.
  std::fflush(stdout);
  std::thread([raw = host->get()] {
    char buf[256];
    while (::read(STDIN_FILENO, buf, sizeof(buf)) > 0) {
    }
    raw->quit();
  }).detach();
  (*host)->run();
  app.on_exit();
  app.outbox().attach(nullptr);
  return 0;
}
