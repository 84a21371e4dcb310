// The archive's published checksum file, read as download_archive reads it, beside a sound archive:
// an accepted archive's checksum text holds its SHA-256 (in either case) as its first word, with
// the archive's own name or nothing after it. The archive is built anew by each run, so in the
// input "@" stands for its digest and "^" for the digest in upper case.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "binance/archive_fetch.hpp"
#include "fake_candles.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/digest.hpp"
#include "zip_builder.hpp"

using namespace velmar;

namespace {

constexpr std::string_view kName = "BTCUSDT-1h-2024-01-15";
constexpr std::int64_t kDay = 1'705'276'800'000;  // 2024-01-15 00:00 UTC
constexpr std::int64_t kHour = 3'600'000;

const std::string& archive() {
  static const std::string zip = [] {
    std::string csv;
    for (std::int64_t t = kDay; t < kDay + 24 * kHour; t += kHour)
      csv += fakes::archive_line(fakes::fake_candle("BTCUSDT", t), kHour, false) + "\n";
    return fakes::build_zip({{.name = std::string(kName) + ".csv", .content = csv}});
  }();
  return zip;
}

// The archive for its own address, `checksum` for the checksum file's, within the caller's limit.
class ChecksumGet final : public binance::HttpGet {
 public:
  explicit ChecksumGet(std::string checksum) : HttpGet(binance::Endpoints::production()), checksum_(std::move(checksum)) {}
  [[nodiscard]] binance::GetResult get(std::string_view url, std::uint64_t limit) const override {
    const std::string& body = url.ends_with(".CHECKSUM") ? checksum_ : archive();
    if (body.size() > limit) return std::unexpected(binance::over_limit_text(limit));
    return std::optional<std::string>(body);
  }

 private:
  std::string checksum_;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string digest = support::sha256_hex(archive());
  std::string upper = digest;
  std::ranges::transform(upper, upper.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  std::string text;
  for (char c : fuzz::text_of(data, size)) text += c == '@' ? digest : c == '^' ? upper : std::string(1, c);
  const ChecksumGet get(text);
  binance::AssembledSize assembled(0);
  const binance::DownloadContext context{get, "BTCUSDT", "1h", kDay, kDay + 24 * kHour, assembled};
  const binance::ArchiveOutcome got = binance::download_archive(context, binance::ArchiveKind::daily, "2024-01-15");
  if (!std::holds_alternative<std::vector<binance::ArchiveRow>>(got)) return 0;

  std::string lower = text;
  std::ranges::transform(lower, lower.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  const std::size_t at = lower.find(digest);
  fuzz::require(at != std::string::npos, "an accepted checksum text holds the archive's digest");
  fuzz::require(at + digest.size() == text.size() || !std::isxdigit(static_cast<unsigned char>(text[at + digest.size()])),
                "the digest is a word of its own");
  std::size_t next = at + digest.size();
  while (next < text.size() && is_blank(text[next])) ++next;
  const std::string zip_name = std::string(kName) + ".zip";
  const bool ascii_after = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(next), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii_after && next < text.size())
    fuzz::require(text.compare(next, zip_name.size(), zip_name) == 0, "a second word is the archive's own name");
  fuzz::require(std::get<std::vector<binance::ArchiveRow>>(got).size() == 24, "the archive's rows");
  return 0;
}
