/*
 * Turns a market, interval and period into an archive name and URL, and carries one download from
 * request to rows. download_archive holds the whole ZIP in memory, compares its SHA-256 with the
 * checksum file, and only then lets unzip_single_csv push the CSV piece by piece into an
 * ArchiveCsvReader that fills the rows. A failed step returns at once, so the order of the steps
 * decides which error is reported: fetching, then the checksum, then the ZIP's structure, then the
 * CSV text.
 */
#include "binance/archive_fetch.hpp"

#include <vector>

#include "binance/archive_zip.hpp"
#include "support/digest.hpp"
#include "support/text.hpp"

namespace velmar::binance {
namespace {

using support::CodedError;

CodedError network_error(const HttpGet& get, std::string_view name, std::string_view error) {
  return CodedError::make_owned("binance_network", "Could not download " + std::string(name) + ".zip from " +
                                                       get.endpoints().archive_host() + ": " + std::string(error) +
                                                       ". Check the internet connection. Nothing was imported.");
}

// The first two white-space-separated words of a checksum file (bytes that are not UTF-8 replaced).
std::vector<std::string> checksum_words(std::string_view bytes) {
  const std::string text = support::sanitize_utf8(bytes);
  std::vector<std::string> words;
  std::string word;
  // The loop has no increment because decode_utf8_at moves i past the character it reads; `at`
  // keeps where that character began, so one of several bytes is appended whole.
  for (std::size_t i = 0; i < text.size() && words.size() < 2;) {
    const std::size_t at = i;
    const char32_t c = support::decode_utf8_at(text, i);
    if (support::is_white_space(c)) {
      // A run of white space adds no empty words, and the exchange leaves `word` empty for the
      // next one.
      if (!word.empty()) words.push_back(std::exchange(word, {}));
    } else {
      word.append(text, at, i - at);
    }
  }
  // Text that ends without white space still has its last word pending here.
  if (!word.empty() && words.size() < 2) words.push_back(std::move(word));
  return words;
}

// The name is optional: a digest alone is accepted, but a second word must equal zip_name exactly,
// so "*" in front of the name is a mismatch. An empty or blank file matches nothing.
bool matches_checksum(std::string_view zip, std::string_view checksum, std::string_view zip_name) {
  std::vector<std::string> words = checksum_words(checksum);
  if (words.empty()) return false;
  if (words.size() > 1 && words[1] != zip_name) return false;
  std::string digest = std::move(words[0]);
  for (char& c : digest)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // A SHA-256 is 32 bytes, so 64 hex digits; testing the length first spares hashing the ZIP for a
  // word that cannot match.
  return digest.size() == 64 && digest == support::sha256_hex(zip);
}

}  // namespace

std::string_view archive_kind_name(ArchiveKind kind) { return kind == ArchiveKind::monthly ? "monthly" : "daily"; }

std::string archive_name(std::string_view symbol, std::string_view interval, std::string_view period) {
  return std::string(symbol) + "-" + std::string(interval) + "-" + std::string(period);
}

std::string archive_url(const Endpoints& endpoints, ArchiveKind kind, std::string_view symbol, std::string_view interval,
                        std::string_view period) {
  return endpoints.archive_spot_url + "/" + std::string(archive_kind_name(kind)) + "/klines/" + std::string(symbol) + "/" +
         std::string(interval) + "/" + archive_name(symbol, interval, period) + ".zip";
}

ArchiveOutcome download_archive(const DownloadContext& context, ArchiveKind kind, std::string_view period) {
  const HttpGet& get = context.get;
  const std::string name = archive_name(context.symbol, context.interval, period);
  const std::string url = archive_url(get.endpoints(), kind, context.symbol, context.interval, period);
  std::string zip;
  {
    GetResult archive = get.get(url, kArchiveLimit);
    // The result has two layers: the outer one is empty on a failure, which carries an error, and
    // the inner one when the URL has no file.
    if (!archive) return network_error(get, name, archive.error());
    if (!*archive) return MissingArchive{};
    zip = std::move(**archive);
  }
  GetResult checksum = get.get(url + ".CHECKSUM", kChecksumLimit);
  // The over-limit case is recognised by its error text alone, so over_limit_text must keep
  // producing exactly what the getter reports. It has to precede the general network error, which
  // would otherwise answer for it.
  if (!checksum && checksum.error() == over_limit_text(kChecksumLimit))
    return CodedError::make_owned("binance_network", "Could not verify " + name + ".zip: its checksum file from " +
                                                         get.endpoints().archive_host() + " is larger than " +
                                                         std::to_string(kChecksumLimit) +
                                                         " bytes, which no checksum file is. Nothing was imported.");
  if (!checksum) return network_error(get, name, checksum.error());
  // The ZIP was found by now, so an absent checksum is an integrity error and not MissingArchive,
  // which would tell the caller that there is no archive.
  if (!*checksum)
    return CodedError::make_owned("binance_integrity", "Binance published " + name +
                                                           ".zip without its checksum, so it cannot be verified. "
                                                           "Nothing was imported.");
  if (!matches_checksum(zip, **checksum, name + ".zip"))
    return CodedError::make_owned("binance_integrity", name +
                                                           ".zip does not match the SHA-256 Binance published for it. "
                                                           "Nothing was imported. Try again later.");
  std::vector<ArchiveRow> rows;
  ArchiveCsvReader reader(period, context.start, context.end, rows, context.assembled);
  // Rows are collected before the entry's CRC-32 is known. A refusal drops them with the local
  // vector, and asking reader.finish() only afterwards lets a damaged entry be reported as damaged
  // even when its text is malformed too.
  auto unzipped = unzip_single_csv(zip, name + ".csv", [&reader](std::string_view piece) { reader.feed(piece); });
  if (!unzipped) return std::move(unzipped).error();
  auto read = reader.finish();
  if (!read) return std::move(read).error();
  return rows;
}

}  // namespace velmar::binance
