/*
 * Serves the fake exchange from a loopback HTTP server on a thread of its own. An archive path is
 * split into its parts, matched with its fault and answered from a ZIP built of made-up candles
 * and kept in a small cache; a checksum is taken from that same ZIP. Market-data requests go to
 * api_, and send() turns either kind of answer into a response. Switches can change while the
 * server runs, so the archive's mutex guards its switches and cache, and the exchange's mutex
 * guards the request log.
 */
#include "fake_exchange.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "fake_candles.hpp"
#include "support/digest.hpp"
#include "zip_builder.hpp"

namespace velmar::fakes {
namespace {

using namespace std::chrono;

constexpr std::int64_t kDayMillis = 86'400'000;
constexpr std::size_t kCacheEntries = 64;
constexpr std::uint64_t kOversizedZip = 33'554'433;
constexpr std::size_t kOversizedCsv = 67'108'865;
// Still 1 MiB below kOversizedCsv, so a padded CSV is large without passing that size.
constexpr std::size_t kPaddedCsv = 63u << 20;

// The archive's intervals: the candles' own, without weeks, whose Monday grid months do not follow.
std::optional<std::int64_t> step_of(std::string_view interval) {
  return interval == "1w" ? std::nullopt : interval_step(interval);
}

std::int64_t millis_of(year_month_day day) { return sys_days(day).time_since_epoch().count() * kDayMillis; }

// The number written by exactly `digits` decimal digits.
std::optional<int> number_of(std::string_view text, std::size_t digits) {
  // The exact length and the digit test rule out signs, spaces and short fields such as "2024-2".
  if (text.size() != digits || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  int value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

// The [start, end) of a monthly "2024-02" or daily "2024-02-15" period.
std::optional<std::pair<std::int64_t, std::int64_t>> period_range(std::string_view kind, std::string_view period) {
  const auto y = number_of(period.substr(0, 4), 4);
  // The size is tested first because substr() throws when its start lies past the end.
  const auto m = period.size() >= 7 && period[4] == '-' ? number_of(period.substr(5, 2), 2) : std::nullopt;
  if (!y || !m) return std::nullopt;
  const year_month month{year(*y), std::chrono::month(static_cast<unsigned>(*m))};
  // The end is the first day of the next month, so "2024-02" covers 29 days and "2024-12" ends at
  // the start of 2025.
  if (kind == "monthly" && period.size() == 7 && month.ok())
    return std::pair{millis_of(month / 1), millis_of((month + months{1}) / 1)};
  const auto d = period.size() == 10 && period[7] == '-' ? number_of(period.substr(8, 2), 2) : std::nullopt;
  // A missing day becomes 0, which is no valid day. ok() also refuses dates the calendar lacks,
  // such as "2023-02-29".
  const year_month_day day = month / std::chrono::day(static_cast<unsigned>(d.value_or(0)));
  if (kind == "daily" && d && day.ok()) return std::pair{millis_of(day), millis_of(day) + kDayMillis};
  return std::nullopt;
}

// The parts of "/data/spot/{kind}/klines/{symbol}/{interval}/{symbol}-{interval}-{period}.zip[.CHECKSUM]".
struct ArchivePath {
  std::string kind, symbol, interval, period;
  bool checksum = false;
};

std::optional<ArchivePath> archive_path(std::string_view path) {
  constexpr std::string_view root = "/data/spot/";
  if (!path.starts_with(root)) return std::nullopt;
  path.remove_prefix(root.size());
  std::vector<std::string_view> parts;
  // The <= lets a trailing slash yield an empty last part, so "a/" gives two parts and such a path
  // fails the checks below.
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t slash = std::min(path.find('/', at), path.size());
    parts.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  if (parts.size() != 5 || parts[1] != "klines") return std::nullopt;
  ArchivePath p{std::string(parts[0]), std::string(parts[2]), std::string(parts[3]), {}};
  std::string_view file = parts[4];
  p.checksum = file.ends_with(".zip.CHECKSUM");
  if (p.checksum) file.remove_suffix(std::string_view(".CHECKSUM").size());
  const std::string prefix = p.symbol + "-" + p.interval + "-";
  if (!file.ends_with(".zip") || !file.starts_with(prefix) || p.symbol.empty()) return std::nullopt;
  // The prefix ends in '-', which ".zip" does not contain, so the two cannot overlap and the
  // length cannot go below zero. "BTCUSDT-1h-2024-02.zip" gives 22 - 11 - 4 = 7 characters,
  // "2024-02".
  p.period = std::string(file.substr(prefix.size(), file.size() - prefix.size() - 4));
  return p;
}

std::string checksum_text(const ArchiveFault& fault, const std::string& sha256, const std::string& zip_name) {
  std::string upper = sha256;
  std::ranges::transform(upper, upper.begin(), [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 32) : c; });
  switch (fault.checksum) {
    case ChecksumForm::normal: return sha256 + "  " + zip_name + "\n";
    case ChecksumForm::digest_only: return sha256 + "\n";
    case ChecksumForm::upper_case: return upper + "\n";
    // Hashes the name instead of the ZIP's bytes, which gives a well-formed digest that does not
    // match.
    case ChecksumForm::wrong: return support::sha256_hex(zip_name) + "  " + zip_name + "\n";
    case ChecksumForm::other_name: return sha256 + "  other.zip\n";
    case ChecksumForm::empty: return "";
    // answer() returns 404 for this form before it asks for a text.
    case ChecksumForm::missing: return "";
    case ChecksumForm::oversized: {
      std::string text = sha256 + "  " + zip_name + "\n";
      text.resize(1025, ' ');
      return text;
    }
  }
  return "";
}

std::string joined_csv(const std::vector<std::string>& lines, CsvForm form) {
  const std::string_view end = form == CsvForm::crlf ? "\r\n" : form == CsvForm::cr_only ? "\r" : "\n";
  std::string csv;
  for (const std::string& line : lines) (csv += line) += end;
  // The max() keeps a longer CSV whole, as resize() would otherwise cut it.
  if (form == CsvForm::padded) csv.resize(std::max(csv.size(), kPaddedCsv), '\n');
  return csv;
}

std::string zip_of(const std::string& name, std::string csv, ZipForm form) {
  switch (form) {
    case ZipForm::normal: return build_zip({{.name = name + ".csv", .content = std::move(csv)}});
    case ZipForm::two_entries:
      return build_zip({{.name = name + ".csv", .content = std::move(csv)}, {.name = "notes.txt", .content = "notes"}});
    case ZipForm::wrong_entry_name: return build_zip({{.name = "data.csv", .content = std::move(csv)}});
    case ZipForm::oversized_entry:
      csv.resize(std::max(csv.size(), kOversizedCsv), '\n');
      return build_zip({{.name = name + ".csv", .content = std::move(csv)}});
    case ZipForm::damaged_crc: {
      // An empty CSV is replaced by one byte so that the entry has something to damage. The
      // content is copied, not moved, because with_damaged_entry() needs it again.
      std::string content = csv.empty() ? std::string("x") : csv;
      return with_damaged_entry(build_zip({{.name = name + ".csv", .content = content, .stored = true}}), content);
    }
    case ZipForm::not_a_zip: return "this is not a zip archive";
  }
  return {};
}

}  // namespace

void FakeArchive::set_switches(ArchiveSwitches switches) {
  std::lock_guard lock(mutex_);
  switches_ = std::move(switches);
  // The cache key names neither listings nor outages, so archives built under the old switches
  // have to go.
  cache_.clear();
}

ArchiveSwitches FakeArchive::switches() const {
  std::lock_guard lock(mutex_);
  return switches_;
}

std::vector<std::string> FakeArchive::csv_lines(std::string_view symbol, std::int64_t step, std::int64_t start,
                                                std::int64_t end, CsvForm form) const {
  std::lock_guard lock(mutex_);
  const auto listed = switches_.listings.find(std::string(symbol));
  const std::int64_t first = listed == switches_.listings.end() ? start : std::max(start, listed->second);
  std::vector<std::string> lines;
  if (form == CsvForm::header)
    lines.emplace_back("open_time,open,high,low,close,volume,close_time,quote_volume,count,taker_buy_volume,"
                       "taker_buy_quote_volume,ignore");
  // Starts at the period's start rather than at the listing, which keeps rows on the grid: a
  // listing at 00:30 with one-hour candles gives a first row at 01:00.
  for (std::int64_t t = start; t < end; t += step) {
    if (t < first) continue;
    const bool out = std::ranges::any_of(switches_.outages, [&](const Outage& o) {
      return o.symbol == symbol && t >= o.from && t < o.to;
    });
    if (out) continue;
    lines.push_back(archive_line(fake_candle(symbol, t), step, form == CsvForm::microseconds));
    // The size passes 3 once, when the third row has just been added, and this form writes no
    // header. A period with fewer rows stays unchanged.
    if (form == CsvForm::bad_number && lines.size() == 3) {
      std::string& line = lines.back();
      const std::size_t comma = line.find(',');
      line.replace(comma + 1, line.find(',', comma + 1) - comma - 1, "-1.5e3");
    }
    if (form == CsvForm::swapped && lines.size() == 3) std::swap(lines[1], lines[2]);
  }
  return lines;
}

std::shared_ptr<const FakeArchive::Built> FakeArchive::build(const std::string& name, std::string_view symbol,
                                                             std::int64_t step, std::int64_t start, std::int64_t end,
                                                             const ArchiveFault& fault) const {
  // The name already fixes symbol, interval and period. The checksum form is left out because it
  // does not alter the ZIP.
  const std::string key = name + "|" + std::to_string(static_cast<int>(fault.zip)) + "|" +
                          std::to_string(static_cast<int>(fault.csv));
  {
    std::lock_guard lock(mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  }
  // The build runs without the lock: csv_lines() takes the same mutex, which is not recursive, and
  // other requests need not wait for a large ZIP. Two requests may build the same archive at once,
  // and the later one replaces the entry.
  auto built = std::make_shared<Built>();
  built->zip = zip_of(name, joined_csv(csv_lines(symbol, step, start, end, fault.csv), fault.csv), fault.zip);
  // Taken over the finished bytes, damage included, so a ZIP with a bad CRC still matches its
  // checksum file.
  built->sha256 = support::sha256_hex(built->zip);
  std::lock_guard lock(mutex_);
  // A full cache is dropped whole. Answers still in use hold their own shared_ptr, so their bytes
  // stay alive.
  if (cache_.size() >= kCacheEntries) cache_.clear();
  cache_[key] = built;
  return built;
}

FakeAnswer FakeArchive::answer(std::string_view path) const {
  const auto parts = archive_path(path);
  if (!parts) return {.status = 404};
  const auto& [kind, symbol, interval, period, checksum] = *parts;
  const auto step = step_of(interval);
  const auto range = period_range(kind, period);
  if (!step || !range) return {.status = 404};
  const std::string name = symbol + "-" + interval + "-" + period;

  ArchiveFault fault;
  std::optional<std::int64_t> listed;
  {
    std::lock_guard lock(mutex_);
    auto it = switches_.archives.find(name);
    fault = it == switches_.archives.end() ? switches_.every : it->second;
    if (auto l = switches_.listings.find(symbol); l != switches_.listings.end()) listed = l->second;
  }
  const int delay = fault.delay_ms;
  // The period's end is exclusive. With a listing at 1710460800000 (2024-03-15), the monthly
  // "2024-02" answers 404, while "2024-03" is served with rows from the 15th on.
  const bool before_listing = listed && *listed >= range->second;
  if (fault.missing || before_listing || (checksum && fault.checksum == ChecksumForm::missing))
    return {.status = 404, .delay_ms = delay};
  // Comes after the 404 cases, so `missing` wins over a status. The ZIP and its checksum file each
  // follow their own field, so one can fail while the other answers. A redirect points to a
  // ".moved" path that archive_path() does not accept, so following it gives 404.
  if (const int status = checksum ? fault.checksum_status : fault.status; status != 0) {
    const bool moved = status >= 300 && status < 400;
    return {.status = status, .delay_ms = delay, .location = moved ? std::string(path) + ".moved" : std::string()};
  }
  if (!checksum && fault.oversized_body) return {.zeros = kOversizedZip, .delay_ms = delay};
  // A checksum request builds the ZIP too, since the digest comes from its bytes; the ZIP request
  // that follows can then use the cached one.
  auto built = build(name, symbol, *step, range->first, range->second, fault);
  return {.body = checksum ? checksum_text(fault, built->sha256, name + ".zip") : built->zip, .delay_ms = delay};
}

FakeExchange::FakeExchange() {
  server_.Get(R"(/data/spot/.*)", [this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    send(archive_.answer(req.path), res);
  });
  server_.Get("/api/v3/klines", [this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    send(api_.klines(req.params), res);
  });
  server_.Get("/api/v3/ticker/24hr", [this](const httplib::Request& req, httplib::Response& res) {
    record(req);
    send(api_.tickers(req.params), res);
  });
  server_.Post("/_fake/config", [this](const httplib::Request& req, httplib::Response& res) {
    // Anything the parser or the switch readers throw becomes a 400 with its message as the body.
    try {
      configure(nlohmann::json::parse(req.body));
      res.status = 204;
    } catch (const std::exception& e) {
      res.status = 400;
      res.set_content(e.what(), "text/plain");
    }
  });
  server_.Get("/_fake/requests", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(nlohmann::json(requests()).dump(), "application/json");
  });
  // Binding comes before the thread starts, so port_ is set once and base_url() can read it
  // without a lock. The constructor then waits until the server runs, so a test can send its first
  // request at once.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(milliseconds(1));
}

FakeExchange::~FakeExchange() {
  // Must come before join(), because the thread stays in listen_after_bind() until the server is
  // stopped.
  server_.stop();
  thread_.join();
}

std::string FakeExchange::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeExchange::change(const std::function<void(ArchiveSwitches&)>& edit) {
  ArchiveSwitches switches = archive_.switches();
  // Works on a copy with no lock held, so the callback may itself call the exchange.
  edit(switches);
  archive_.set_switches(std::move(switches));
}

// Replaces both sets of switches, so whatever the config leaves out returns to its default, the
// API switches included when there is no "api" key. Both are read before either is stored: if one
// throws, the old switches stay in force.
void FakeExchange::configure(nlohmann::json config) {
  ApiSwitches api;
  if (config.is_object() && config.contains("api")) {
    api = api_switches_from_json(config["api"]);
    // The archive's reader refuses unknown keys, so "api" has to be gone before it runs.
    config.erase("api");
  }
  ArchiveSwitches archive = archive_switches_from_json(config);
  archive_.set_switches(std::move(archive));
  api_.set_switches(std::move(api));
}

void FakeExchange::change_api(const std::function<void(ApiSwitches&)>& edit) {
  ApiSwitches switches = api_.switches();
  edit(switches);
  api_.set_switches(std::move(switches));
}

std::vector<std::string> FakeExchange::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeExchange::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FakeExchange::record(const httplib::Request& req) {
  std::string path = req.path;
  if (!req.params.empty()) {
    char separator = '?';
    // httplib keeps parameters in a multimap, so they are logged decoded and in key order:
    // "?symbol=BTCUSDT&interval=1h" is recorded as "?interval=1h&symbol=BTCUSDT".
    for (const auto& [key, value] : req.params) {
      path += separator + key + "=" + value;
      separator = '&';
    }
  }
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(path));
}

void FakeExchange::send(const FakeAnswer& answer, httplib::Response& res) {
  if (answer.delay_ms > 0) std::this_thread::sleep_for(milliseconds(answer.delay_ms));
  res.status = answer.status;
  if (!answer.location.empty()) res.set_header("Location", answer.location);
  if (answer.zeros) {
    res.set_chunked_content_provider("application/octet-stream", [total = *answer.zeros](std::size_t offset,
                                                                                         httplib::DataSink& sink) {
      static const std::string piece(1 << 16, '\0');
      // The last piece is cut to what remains: kOversizedZip takes 512 full pieces of 65,536 bytes
      // and then a single byte.
      const std::size_t n = std::min<std::uint64_t>(piece.size(), total - offset);
      if (n > 0 && !sink.write(piece.data(), n)) return false;
      if (offset + n == total) sink.done();
      return true;
    });
    return;
  }
  // An empty body with status 200 is still set as content, as for an empty checksum file; other
  // statuses without a body send none.
  if (!answer.body.empty() || answer.status == 200) res.set_content(answer.body, "application/octet-stream");
}

}  // namespace velmar::fakes
