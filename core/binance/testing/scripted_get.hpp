#pragma once
// Test helper: an HttpGet that answers one scripted result and records every URL and limit asked.
//   ScriptedGet get(std::optional<std::string>("[]"));
//   fetch_tickers(get, {"BTCUSDT"}, 0);
//   get.urls();   // {"https://api.binance.com/api/v3/ticker/24hr?symbols=%5B%22BTCUSDT%22%5D"}
#include <mutex>
#include <string>
#include <vector>

#include "binance/http_get.hpp"

namespace velmar::binance::testing {

class ScriptedGet final : public HttpGet {
 public:
  explicit ScriptedGet(GetResult answer, Endpoints endpoints = Endpoints::production())
      : HttpGet(std::move(endpoints)), answer_(std::move(answer)) {}
  // A 200 answer with this body.
  [[nodiscard]] static ScriptedGet body(std::string text) { return ScriptedGet(std::optional<std::string>(std::move(text))); }

  [[nodiscard]] GetResult get(std::string_view url, std::uint64_t limit) const override {
    std::lock_guard lock(mutex_);
    urls_.emplace_back(url);
    limits_.push_back(limit);
    return answer_;
  }
  [[nodiscard]] std::vector<std::string> urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }
  [[nodiscard]] std::vector<std::uint64_t> limits() const {
    std::lock_guard lock(mutex_);
    return limits_;
  }

 private:
  GetResult answer_;
  mutable std::mutex mutex_;
  mutable std::vector<std::string> urls_;
  mutable std::vector<std::uint64_t> limits_;
};

}  // namespace velmar::binance::testing
