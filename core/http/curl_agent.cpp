/*
 * Runs one HTTP GET on a fresh libcurl handle and returns its status or the reason it failed.
 * After the scheme check, get sets the options and blocks in curl_easy_perform, which calls
 * on_header, on_body and on_progress. These share one Exchange: headers arrive first and give the
 * declared length, the first body piece settles whether the body is wanted, and wanted pieces go
 * to the caller's sink. A callback can only abort the transfer, so it leaves its reason in the
 * Exchange, which get reads before curl's own result.
 */
#include "http/curl_agent.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>
#include <utility>

namespace velmar::http {
namespace {

// What one exchange keeps while curl runs its callbacks.
struct Exchange {
  const Request& request;
  const BodySink& sink;
  CURL* curl = nullptr;
  std::optional<std::uint64_t> content_length{};
  Headers headers{};  // of the response being received
  std::uint64_t received = 0;
  bool status_checked = false;
  bool discard = false;  // a status whose body is not wanted
  std::optional<Failure> failure{};
  // No real download count is -1, so the first progress call counts as progress and starts the
  // idle clock.
  curl_off_t last_seen = -1;
  std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
};

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// The whole text must be digits that fit 64 bits: "70000" gives 70000, while "", "-1", "5 bytes"
// and an overflowing number give nothing.
std::optional<std::uint64_t> decimal(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void fail_with(Exchange& ex, FailureKind kind, std::string text) { ex.failure = Failure{kind, std::move(text)}; }

// The blank line after a final response's headers: they go to the request's sink.
bool hand_over_headers(Exchange& ex) {
  long status = 0;
  curl_easy_getinfo(ex.curl, CURLINFO_RESPONSE_CODE, &status);
  // Interim answers such as 103 also end in a blank line; handing those over would call the sink
  // more than once per request.
  if (status < 200 || !ex.request.on_headers) return true;
  try {
    ex.request.on_headers(ex.headers);
  } catch (const std::exception& e) {
    fail_with(ex, FailureKind::sink, e.what());
    return false;
  }
  return true;
}

// A line starting with a blank continues the previous value, joined by one space: "a" followed by
// "\tb" becomes "a b". Other lines split at the first colon, so values may hold colons, and
// repeated names stay separate entries.
void keep_header(Exchange& ex, std::string_view line) {
  const bool folded = !line.empty() && (line[0] == ' ' || line[0] == '\t');
  if (folded) {
    if (!ex.headers.empty()) (ex.headers.back().value += ' ') += trimmed(line);
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return;
  ex.headers.push_back(Header{std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1)))});
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  std::string_view line(data, size * count);
  constexpr std::string_view length_header = "content-length:";
  if (line.starts_with("HTTP/")) {  // a new response begins
    ex.content_length.reset();
    ex.headers.clear();
  } else if (trimmed(line).empty()) {
    if (!hand_over_headers(ex)) return 0;
  } else {
    if (starts_with_nocase(line, length_header)) ex.content_length = decimal(trimmed(line.substr(length_header.size())));
    keep_header(ex, line);
  }
  return size * count;
}

bool wants_body(const Request& request, long status) {
  return request.body_status != 0 ? status == request.body_status : status >= 200 && status <= 299;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& ex = *static_cast<Exchange*>(user);
  const std::size_t n = size * count;
  if (!ex.status_checked) {
    ex.status_checked = true;
    long status = 0;
    curl_easy_getinfo(ex.curl, CURLINFO_RESPONSE_CODE, &status);
    ex.discard = !wants_body(ex.request, status);
  }
  // Aborting spares the download of an unwanted body; get sees discard and still returns the
  // status as a success.
  if (ex.discard) return CURL_WRITEFUNC_ERROR;
  ex.received += n;
  // The piece is counted before delivery, so the one that crosses the cap does not reach the sink.
  // A declared length above the cap fails at the first piece: with a cap of 100000 and a length of
  // 100001, nothing is delivered.
  if (const auto& cap = ex.request.max_body; cap && (ex.received > *cap || ex.content_length.value_or(0) > *cap)) {
    fail_with(ex, FailureKind::too_large, "the response body is larger than request limit: " + std::to_string(*cap));
    return CURL_WRITEFUNC_ERROR;
  }
  // A std::exception must not unwind through curl's C code, so its text is kept as the failure
  // instead.
  try {
    ex.sink(std::span(reinterpret_cast<const std::uint8_t*>(data), n), ex.content_length);
  } catch (const std::exception& e) {
    fail_with(ex, FailureKind::sink, e.what());
    return CURL_WRITEFUNC_ERROR;
  }
  return n;
}

// Curl calls this about once a second when nothing moves, so a stop or an idle limit can be
// noticed that much late.
int on_progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
  auto& ex = *static_cast<Exchange*>(user);
  if (ex.request.stop.stop_requested()) {
    fail_with(ex, FailureKind::stopped, "the request was stopped");
    return 1;
  }
  const auto now = std::chrono::steady_clock::now();
  if (downloaded != ex.last_seen) {
    ex.last_seen = downloaded;
    ex.last_progress = now;
  } else if (ex.request.idle_timeout.count() > 0 && now - ex.last_progress > ex.request.idle_timeout) {
    fail_with(ex, FailureKind::idle, "no data arrived for " + std::to_string(ex.request.idle_timeout.count()) + " ms");
    return 1;
  }
  return 0;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The request's own header lines; "Name;" sends a header whose value is empty. Null when the list
// could not be built.
std::optional<std::unique_ptr<curl_slist, ListDeleter>> header_list(const Request& request) {
  std::unique_ptr<curl_slist, ListDeleter> list;
  const auto add = [&list](const std::string& line) {
    // Once the list has an entry, append returns the same head pointer. The old pointer is
    // therefore released before reset, which would otherwise free the list it is about to keep. On
    // failure the old list stays owned and is freed.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (grown == nullptr) return false;
    (void)list.release();
    list.reset(grown);
    return true;
  };
  if (request.accept && !add("Accept: " + *request.accept)) return std::nullopt;
  for (const Header& h : request.headers)
    if (!add(h.value.empty() ? h.name + ";" : h.name + ": " + h.value)) return std::nullopt;
  // Without headers this is an optional holding a null list, which is valid; only nullopt means
  // failure.
  return list;
}

}  // namespace

CurlAgent::CurlAgent(AgentSettings settings) : settings_(std::move(settings)) { global_init(); }

bool CurlAgent::permits(std::string_view url) const {
  return starts_with_nocase(url, "https://") || (settings_.plain_http && starts_with_nocase(url, "http://"));
}

Outcome<long> CurlAgent::get(const Request& request, const BodySink& sink) const {
  if (!permits(request.url)) return std::unexpected(Failure{FailureKind::refused, "the address must use https"});

  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return std::unexpected(Failure{FailureKind::transport, "the HTTP client could not start"});
  auto headers = header_list(request);
  if (!headers) return std::unexpected(Failure{FailureKind::transport, "the HTTP client could not start"});
  Exchange ex{.request = request, .sink = sink, .curl = curl.get()};
  char error_text[CURL_ERROR_SIZE] = {};
  // The request's limit wins unless it is zero: 200 ms on an agent set to 10 s gives 200 ms. If
  // both are zero, curl sets no limit.
  const auto total = request.total_timeout.count() != 0 ? request.total_timeout : settings_.total_timeout;

  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, settings_.plain_http ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  // Otherwise curl may use signals for timeouts, which does not suit several threads calling get.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  if (!settings_.user_agent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, settings_.user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers->get());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(total.count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &ex);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &ex);
  // Curl calls on_progress only with this off, so stop and idle_timeout depend on it.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ex);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);

  const CURLcode result = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // The order matters: a callback's abort also makes result an error. The recorded failure goes
  // first, then discard, which counts as success; only after these does an error code mean a
  // transport failure.
  if (ex.failure) return std::unexpected(std::move(*ex.failure));
  if (ex.discard) return status;
  if (result != CURLE_OK)
    return std::unexpected(Failure{FailureKind::transport, error_text[0] != '\0' ? error_text : curl_easy_strerror(result)});
  return status;
}

}  // namespace velmar::http
