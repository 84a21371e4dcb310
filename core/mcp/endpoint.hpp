#pragma once
// The endpoint file: where the window's bridge listens and which token opens it, published as
// <folder>/mcp/endpoint.json while AI control is on.
//   auto folder = endpoint_dir(Environment::of_process());
//   auto endpoint = read_endpoint(*folder);       // the --mcp process, before every tool call
//   write_endpoint(app_data, server.endpoint());  // the window, after its bridge started
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/coded_error.hpp"

namespace velmar::mcp {

struct Endpoint {
  std::uint32_t format_version = 1;
  std::uint16_t port = 0;
  std::string token;  // a secret: never printed
  std::uint32_t pid = 0;

  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// The environment variables that decide the folders; empty values count as unset.
struct Environment {
  std::optional<std::string> mcp_dir;        // VELMAR_MCP_DIR, read by the --mcp process only
  std::optional<std::string> xdg_data_home;  // XDG_DATA_HOME
  std::optional<std::string> home;           // HOME

  [[nodiscard]] static Environment of_process();
};

// The application data folder: $XDG_DATA_HOME/com.velmar.ide, else ~/.local/share/com.velmar.ide.
[[nodiscard]] support::Result<std::filesystem::path> app_data_dir(const Environment& environment);

// The folder that holds mcp/ for the --mcp process: VELMAR_MCP_DIR unchanged, else the
// application data folder.
[[nodiscard]] support::Result<std::filesystem::path> endpoint_dir(const Environment& environment);

// The record in <folder>/mcp/endpoint.json; fails with the not-running or endpoint-invalid text.
[[nodiscard]] support::Result<Endpoint> read_endpoint(const std::filesystem::path& folder);

// The record from the file's bytes: exactly the four keys, each once, of their types and ranges.
[[nodiscard]] support::Result<Endpoint> parse_endpoint(std::string_view bytes);

// The file form: {"formatVersion":1,"port":…,"token":"…","pid":…} in that order, no line feed.
// Fails only for a token that is not UTF-8.
[[nodiscard]] support::Result<std::string> endpoint_file_text(const Endpoint& endpoint);

// Replaces the file through mcp/endpoint.<pid>.tmp (owner-only permissions); the system's error on failure.
[[nodiscard]] support::Result<void> write_endpoint(const std::filesystem::path& folder, const Endpoint& endpoint);

// True when the file names another process whose port accepts a connection within `probe_time`.
[[nodiscard]] bool another_instance_serves(const std::filesystem::path& folder,
                                           std::chrono::milliseconds probe_time = std::chrono::milliseconds(300));

// Deletes the file when it carries exactly this token; does nothing otherwise, never fails.
void remove_endpoint_if_ours(const std::filesystem::path& folder, std::string_view token);

}  // namespace velmar::mcp
