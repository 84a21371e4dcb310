#pragma once
// Test helper: a loopback fake of the exchange on 127.0.0.1 with an ephemeral port. It serves the
// public data archive below /data/spot (a ZIP and its .CHECKSUM for any symbol, interval and month
// or day, built on the fly from deterministic candles, with the switches of ArchiveSwitches) and the
// market-data API's /api/v3/klines and /api/v3/ticker/24hr (FakeMarketApi, with ApiSwitches).
//   FakeExchange exchange;
//   auto endpoints = binance::Endpoints::at(exchange.base_url(), exchange.base_url());
//   exchange.change([](ArchiveSwitches& s) { s.archives["BTCUSDT-1h-2024-02"].missing = true; });
//   exchange.change_api([](ApiSwitches& s) { s.klines["BTCUSDT"].status = 429; });
//   exchange.requests();   // every path asked, in order
//
// Control routes, for a fake started as a process (velmar-fake-exchange):
//   POST /_fake/config   the switches as JSON (archive_switches_from_json, and under the key "api"
//                        api_switches_from_json), replacing the old ones
//   GET  /_fake/requests the paths asked so far, as a JSON array
#include <httplib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive_faults.hpp"
#include "fake_answer.hpp"
#include "fake_market_api.hpp"

namespace velmar::fakes {

// The archive's answer to one path below /data/spot, without a server.
class FakeArchive {
 public:
  void set_switches(ArchiveSwitches switches);
  [[nodiscard]] ArchiveSwitches switches() const;
  [[nodiscard]] FakeAnswer answer(std::string_view path) const;

  // The rows of an archive CSV in plain form: the candles of [start, end) on the interval's grid,
  // after the symbol's listing and outside its outages.
  [[nodiscard]] std::vector<std::string> csv_lines(std::string_view symbol, std::int64_t step_millis, std::int64_t start,
                                                   std::int64_t end, CsvForm form) const;

 private:
  struct Built {
    std::string zip;
    std::string sha256;
  };
  [[nodiscard]] std::shared_ptr<const Built> build(const std::string& name, std::string_view symbol,
                                                   std::int64_t step_millis, std::int64_t start, std::int64_t end,
                                                   const ArchiveFault& fault) const;

  mutable std::mutex mutex_;
  ArchiveSwitches switches_;
  mutable std::map<std::string, std::shared_ptr<const Built>> cache_;
};

class FakeExchange {
 public:
  FakeExchange();
  ~FakeExchange();
  FakeExchange(const FakeExchange&) = delete;
  FakeExchange& operator=(const FakeExchange&) = delete;

  // "http://127.0.0.1:{port}", the base of both the archive and the market-data API.
  [[nodiscard]] std::string base_url() const;
  [[nodiscard]] int port() const { return port_; }

  void set_switches(ArchiveSwitches switches) { archive_.set_switches(std::move(switches)); }
  // Edits the current switches.
  void change(const std::function<void(ArchiveSwitches&)>& edit);
  void set_api_switches(ApiSwitches switches) { api_.set_switches(std::move(switches)); }
  void change_api(const std::function<void(ApiSwitches&)>& edit);
  // Replaces both sets of switches from their JSON form (the archive's, with the API's under "api");
  // throws std::invalid_argument for what it cannot read, changing nothing.
  void configure(nlohmann::json config);

  // Every path asked (with its query), in arrival order; control routes excluded.
  [[nodiscard]] std::vector<std::string> requests() const;
  void clear_requests();

 private:
  void send(const FakeAnswer& answer, httplib::Response& res);
  void record(const httplib::Request& req);

  httplib::Server server_;
  FakeArchive archive_;
  FakeMarketApi api_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace velmar::fakes
