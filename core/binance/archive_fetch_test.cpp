/*
 * Runs download_archive against a fake exchange on the local host, with a real agent and getter in
 * between. Served holds that chain and fetches one fixed daily archive under a chosen fault, and
 * error_of flattens the outcome to text so that a whole table of faults can be compared by string.
 * The tests cover the accepted checksum forms with the paths requested, a missing ZIP, and the
 * exact message for each listed fault.
 */
#include "binance/archive_fetch.hpp"

#include <gtest/gtest.h>

#include "fake_exchange.hpp"

namespace velmar::binance {
namespace {

using fakes::ArchiveFault;
using fakes::ChecksumForm;
using fakes::ZipForm;

// The order of the members matters: endpoints needs the exchange's URL, agent needs endpoints, and
// get needs both. Members are built from top to bottom and destroyed in reverse, so the exchange
// outlives what talks to it.
struct Served {
  fakes::FakeExchange exchange;
  Endpoints endpoints = Endpoints::at(exchange.base_url(), exchange.base_url());
  std::unique_ptr<http::Agent> agent = exchange_agent(endpoints);
  AgentGet get{*agent, endpoints};

  // Sets the fault and starts a new AssembledSize at zero on each call, so what one case assembled
  // does not count towards the next.
  ArchiveOutcome fetch(ArchiveFault fault) {
    exchange.set_switches({.every = fault});
    AssembledSize assembled(0);
    // The window holds the day's candles and the first hour of the next.
    const DownloadContext context{get, "BTCUSDT", "1h", kDay, kDay + 25 * 3'600'000, assembled};
    // The end is 25 * 3,600,000 = 90,000,000 ms after kDay, which is 2024-01-16 01:00 UTC, and is
    // itself outside the window.
    return download_archive(context, ArchiveKind::daily, "2024-01-15");
  }

  static constexpr std::int64_t kDay = 1'705'276'800'000;  // 2024-01-15 00:00 UTC
};

// Success becomes the word "rows", so a fault that is wrongly accepted shows up as a plain text
// mismatch in the table below.
std::string error_of(const ArchiveOutcome& outcome) {
  if (const auto* e = std::get_if<support::CodedError>(&outcome)) return e->display();
  return std::holds_alternative<MissingArchive>(outcome) ? "missing" : "rows";
}

TEST(DownloadArchive, FetchesTheZipAndItsChecksumAndAnswersTheRowsOfTheWindow) {
  Served s;
  // The digest may stand without a file name or be written in capitals; both must verify just like
  // the normal form.
  for (ChecksumForm form : {ChecksumForm::normal, ChecksumForm::digest_only, ChecksumForm::upper_case}) {
    ArchiveOutcome got = s.fetch({.checksum = form});
    ASSERT_TRUE(std::holds_alternative<std::vector<ArchiveRow>>(got)) << error_of(got);
    const auto& rows = std::get<std::vector<ArchiveRow>>(got);
    // The window would admit 25 hourly open times, but the archive of one day yields 24, so its
    // end cuts nothing off here.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows.front().open_time, Served::kDay);
    EXPECT_TRUE(rows.front().line.starts_with("1705276800000,")) << rows.front().line;
  }
  // The ZIP is asked for first and its checksum second, at the same path with a suffix.
  EXPECT_EQ(s.exchange.requests().at(0), "/data/spot/daily/klines/BTCUSDT/1h/BTCUSDT-1h-2024-01-15.zip");
  EXPECT_EQ(s.exchange.requests().at(1), "/data/spot/daily/klines/BTCUSDT/1h/BTCUSDT-1h-2024-01-15.zip.CHECKSUM");
  EXPECT_EQ(archive_url(Endpoints::production(), ArchiveKind::monthly, "BTCUSDT", "1h", "2024-01"),
            "https://data.binance.vision/data/spot/monthly/klines/BTCUSDT/1h/BTCUSDT-1h-2024-01.zip");
}

TEST(DownloadArchive, AMissingZipIsMissingAndNothingElseIsAsked) {
  Served s;
  EXPECT_EQ(error_of(s.fetch({.missing = true})), "missing");
  // A single request shows that the checksum is not fetched once the ZIP is found to be missing.
  EXPECT_EQ(s.exchange.requests().size(), 1u);
}

TEST(DownloadArchive, EveryFaultOfTheArchiveIsRefusedWithItsText) {
  Served s;
  const std::string name = "BTCUSDT-1h-2024-01-15";
  // A failed checksum request gives this same text, which names the ZIP, because network_error
  // builds both messages.
  const std::string network = "binance_network: Could not download " + name + ".zip from 127.0.0.1: ";
  const std::string advice = ". Check the internet connection. Nothing was imported.";
  const std::string mismatch = "binance_integrity: " + name +
                               ".zip does not match the SHA-256 Binance published for it. Nothing was imported. Try "
                               "again later.";
  // Faults inside the ZIP name the CSV instead, since that is the name unzip_single_csv is given
  // to look for and to report.
  const std::string entry = "binance_integrity: " + name + ".csv: ";
  struct Case {
    ArchiveFault fault;
    std::string error;
  };
  // The expected strings are the full display text, code first. A 204 counts as a failure although
  // it is a success status in HTTP, and 33554432 bytes is 32 MiB. A wrong digest, another file's
  // name and an empty checksum file share one message because matches_checksum answers only yes or
  // no.
  const std::vector<Case> cases = {
      {{.status = 500}, network + "HTTP 500" + advice},
      {{.status = 429}, network + "HTTP 429" + advice},
      {{.status = 301}, network + "HTTP 301" + advice},
      {{.status = 204}, network + "HTTP 204" + advice},
      {{.checksum_status = 500}, network + "HTTP 500" + advice},
      {{.oversized_body = true}, network + "the response body is larger than request limit: 33554432" + advice},
      {{.checksum = ChecksumForm::oversized},
       "binance_network: Could not verify " + name + ".zip: its checksum file from 127.0.0.1 is larger than 1024 bytes, "
                                                     "which no checksum file is. Nothing was imported."},
      {{.checksum = ChecksumForm::missing},
       "binance_integrity: Binance published " + name + ".zip without its checksum, so it cannot be verified. Nothing "
                                                        "was imported."},
      {{.checksum = ChecksumForm::wrong}, mismatch},
      {{.checksum = ChecksumForm::other_name}, mismatch},
      {{.checksum = ChecksumForm::empty}, mismatch},
      {{.zip = ZipForm::two_entries}, entry + "expected one file in the archive, found 2. Nothing was imported."},
      {{.zip = ZipForm::wrong_entry_name}, entry + "unexpected file name or size inside the archive. Nothing was imported."},
      {{.zip = ZipForm::oversized_entry}, entry + "unexpected file name or size inside the archive. Nothing was imported."},
      {{.zip = ZipForm::damaged_crc}, entry + "CRC error. Nothing was imported."},
      {{.zip = ZipForm::not_a_zip}, entry + "Not a zip archive. Nothing was imported."},
      // A damaged entry is an integrity fault even where its damaged text also reads badly.
      {{.zip = ZipForm::damaged_crc, .csv = fakes::CsvForm::cr_only}, entry + "CRC error. Nothing was imported."},
      {{.csv = fakes::CsvForm::bad_number},
       "binance_format: The 2024-01-15 archive has an unexpected row 3: Binance may have changed its format. Nothing "
       "was imported."},
  };
  // One exchange serves all the cases in turn; the expected text is printed on a failure to tell
  // which case it was.
  for (const Case& c : cases) EXPECT_EQ(error_of(s.fetch(c.fault)), c.error) << c.error;
}

}  // namespace
}  // namespace velmar::binance
