// The archive download's own costs: parsing a monthly 1m archive CSV (44,640 rows), and a 90-day 1h
// download end to end against the loopback fake (three monthly archives fetched, verified,
// unzipped, parsed, checked and written out as the import CSV).
#include <benchmark/benchmark.h>

#include "binance/archive_csv.hpp"
#include "binance/archive_download.hpp"
#include "fake_exchange.hpp"

namespace velmar::binance {
namespace {

using namespace std::chrono;

constexpr std::int64_t kJanuary1 = 1'704'067'200'000;
constexpr std::int64_t kFebruary1 = 1'706'745'600'000;

std::string january_1m_csv() {
  fakes::FakeArchive archive;
  std::string csv;
  for (const std::string& line : archive.csv_lines("BTCUSDT", 60'000, kJanuary1, kFebruary1, fakes::CsvForm::plain))
    (csv += line) += '\n';
  return csv;
}

void BM_ParseArchiveCsvMonthly1m(benchmark::State& state) {
  const std::string csv = january_1m_csv();
  std::size_t rows = 0;
  for (auto _ : state) {
    std::vector<ArchiveRow> kept;
    if (!parse_archive_csv(csv, "2024-01", kJanuary1, kFebruary1, kept)) state.SkipWithError("refused");
    rows = kept.size();
    benchmark::DoNotOptimize(kept);
  }
  if (rows != 44'640) state.SkipWithError("wrong row count");
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv.size()));
}
BENCHMARK(BM_ParseArchiveCsvMonthly1m)->Unit(benchmark::kMillisecond);

void BM_Download90Days1hFromTheFake(benchmark::State& state) {
  fakes::FakeExchange exchange;
  const auto endpoints = Endpoints::at(exchange.base_url(), exchange.base_url());
  const auto agent = exchange_agent(endpoints);
  const AgentGet get(*agent, endpoints);
  const Request request{"BTCUSDT", "1h", "2024-01-01", "2024-03-30"};
  const Day today = sys_days(year(2024) / April / 10);
  for (auto _ : state) {
    auto candles = download_candles(request, today, get);
    if (!candles) state.SkipWithError(candles.error().display().c_str());
    benchmark::DoNotOptimize(candles);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 90 * 24));
}
BENCHMARK(BM_Download90Days1hFromTheFake)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmar::binance
