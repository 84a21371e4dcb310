/*
 * Stores and finds the small JSON file that tells clients the port, token and process of a running
 * bridge. The folder comes from the environment, and the file sits in its "mcp" subfolder. Reading
 * goes through parse_endpoint for the shape and read_endpoint for the version and token length;
 * the instance check and the removal both build on that read, so a file that fails it counts as
 * absent for them.
 */
#include "mcp/endpoint.hpp"

#include <unistd.h>

#include <cstdlib>
#include <limits>

#include "mcp/internal/json_io.hpp"
#include "mcp/internal/secrets.hpp"
#include "mcp/internal/socket.hpp"
#include "support/files.hpp"
#include "mcp/texts.hpp"

namespace velmar::mcp {
namespace {

using nlohmann::json;
using support::fail;
using support::Result;

constexpr std::size_t max_file_bytes = 4096;
// Checked in read_endpoint and not in parse_endpoint, which accepts a shorter token.
constexpr std::size_t min_token_bytes = 32;
constexpr std::string_view app_identifier = "com.velmar.ide";

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable counts as unset.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Repeats the empty check because an Environment can also be filled in without variable().
std::optional<std::string> non_empty(const std::optional<std::string>& value) {
  return value && !value->empty() ? value : std::nullopt;
}

constexpr std::string_view endpoint_name = "endpoint.json";

// The endpoint file's folder, "mcp" in the data folder, reached without following a link.
Result<support::Folder> endpoint_folder(const std::filesystem::path& folder) {
  return support::Folder::open(folder / "mcp", "file");
}

std::unexpected<support::CodedError> fail_text(const FailureText& failure) { return fail(failure.code, failure.text); }

// A non-negative integer token no larger than T's maximum.
template <class T>
std::optional<T> unsigned_value(const json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto number = value.get<std::uint64_t>();
  // Without this check the cast would wrap: a port of 65536 would become 0. 65535 still passes.
  if (number > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(number);
}

}  // namespace

Environment Environment::of_process() {
  return Environment{variable("VELMAR_MCP_DIR"), variable("XDG_DATA_HOME"), variable("HOME")};
}

// Tries XDG_DATA_HOME, then HOME, and fails when neither gives a folder.
Result<std::filesystem::path> app_data_dir(const Environment& environment) {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base directory rules say.
  if (const auto data_home = non_empty(environment.xdg_data_home);
      data_home && std::filesystem::path(*data_home).is_absolute()) {
    return std::filesystem::path(*data_home) / app_identifier;
  }
  if (const auto home = non_empty(environment.home)) {
    return std::filesystem::path(*home) / ".local" / "share" / app_identifier;
  }
  return fail("app_data_unresolved", "the application data folder could not be resolved");
}

Result<std::filesystem::path> endpoint_dir(const Environment& environment) {
  // Taken as it stands, without the application identifier, and ahead of the other variables.
  if (const auto folder = non_empty(environment.mcp_dir)) return std::filesystem::path(*folder);
  return app_data_dir(environment);
}

Result<Endpoint> parse_endpoint(std::string_view bytes) {
  const auto value = internal::parse_json(bytes, internal::DuplicateKeys::refused);
  // Exactly four keys, with the four lookups below, rules out unknown ones. Duplicates are refused
  // in the parse, as they would otherwise collapse into one key and pass the count.
  if (!value || !value->is_object() || value->size() != 4) return fail_text(endpoint_invalid);
  const json* format_version = internal::member(*value, "formatVersion");
  const json* port = internal::member(*value, "port");
  const json* token = internal::member(*value, "token");
  const json* pid = internal::member(*value, "pid");
  if (!format_version || !port || !token || !pid || !token->is_string()) return fail_text(endpoint_invalid);
  const auto format_number = unsigned_value<std::uint32_t>(*format_version);
  const auto port_number = unsigned_value<std::uint16_t>(*port);
  const auto pid_number = unsigned_value<std::uint32_t>(*pid);
  if (!format_number || !port_number || !pid_number) return fail_text(endpoint_invalid);
  return Endpoint{*format_number, *port_number, token->get<std::string>(), *pid_number};
}

Result<Endpoint> read_endpoint(const std::filesystem::path& folder) {
  const auto mcp_folder = endpoint_folder(folder);
  // A folder or file that cannot be read means not_running; one that was read but breaks the rules
  // means endpoint_invalid.
  if (!mcp_folder) return fail_text(not_running);
  const auto bytes = mcp_folder->read_bounded(endpoint_name, max_file_bytes);
  if (!bytes) return fail_text(not_running);
  if (bytes->over_limit) return fail_text(endpoint_invalid);
  VELMAR_TRY(Endpoint endpoint, parse_endpoint(bytes->bytes));
  if (endpoint.format_version != 1 || endpoint.token.size() < min_token_bytes) return fail_text(endpoint_invalid);
  return endpoint;
}

Result<std::string> endpoint_file_text(const Endpoint& endpoint) {
  // A plain json object would sort the keys; this keeps the order given here.
  return internal::ordered_record_json({{"formatVersion", endpoint.format_version},
                                        {"port", endpoint.port},
                                        {"token", endpoint.token},
                                        {"pid", endpoint.pid}});
}

Result<void> write_endpoint(const std::filesystem::path& folder, const Endpoint& endpoint) {
  // The process id keeps two instances writing at once from sharing a temporary name.
  const std::string temporary = "endpoint." + std::to_string(::getpid()) + ".tmp";
  VELMAR_TRY(const std::string text, endpoint_file_text(endpoint));
  VELMAR_TRY(const support::Folder mcp_folder, support::Folder::create(folder / "mcp", "file"));
  return mcp_folder.replace(endpoint_name, text, temporary, support::Folder::Access::owner_only);
}

bool another_instance_serves(const std::filesystem::path& folder, std::chrono::milliseconds probe_time) {
  const auto endpoint = read_endpoint(folder);
  // A file with our own process id is no other instance.
  if (!endpoint || endpoint->pid == static_cast<std::uint32_t>(::getpid())) return false;
  // A successful connect is enough: no hello is sent, so this shows that something listens on the
  // port, not that it knows the token.
  return internal::connect_loopback(endpoint->port, probe_time).has_value();
}

void remove_endpoint_if_ours(const std::filesystem::path& folder, std::string_view token) {
  const auto endpoint = read_endpoint(folder);
  // The token tells whose file it is. If another instance has replaced it since, the tokens differ
  // and its file stays.
  if (!endpoint || !internal::same_secret(endpoint->token, token)) return;
  // Removal is best effort; a failure is dropped.
  if (const auto mcp_folder = endpoint_folder(folder)) (void)mcp_folder->remove(endpoint_name);
}

}  // namespace velmar::mcp
