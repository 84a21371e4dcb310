#include "datasets/csv_import.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "datasets/import_spec.hpp"
#include "datasets/internal/csv_reader.hpp"
#include "datasets/internal/csv_values.hpp"
#include "datasets/internal/plain_row.hpp"
#include "support/allocator.hpp"
#include "support/digest.hpp"
#include "support/parallel.hpp"
#include "support/text.hpp"

namespace velmar::datasets {

namespace {

constexpr std::array<std::string_view, 6> kHeader = {"timestamp", "open", "high", "low", "close", "volume"};

struct NumberColumn {
  std::string_view name;
  double Candle::*member;
  bool is_price;
};
constexpr std::array<NumberColumn, 5> kNumberColumns = {{
    {"open", &Candle::open, true},
    {"high", &Candle::high, true},
    {"low", &Candle::low, true},
    {"close", &Candle::close, true},
    {"volume", &Candle::volume, false},
}};

// A file's rows are read in one piece per whole kPieceBytes of it, at most kMaxPieces (the shared
// workers have more): a file under twice kPieceBytes on the calling thread alone.
constexpr std::size_t kPieceBytes = 512 << 10;
constexpr std::size_t kMaxPieces = 8;

// Files from this size on have their SHA-256 computed on a second thread while they are checked and
// their rows read.
constexpr std::size_t kDigestBesideBytes = 1 << 20;

std::future<std::string> digest_beside_parse(std::string_view bytes) {
  std::launch policy = bytes.size() >= kDigestBesideBytes ? std::launch::async : std::launch::deferred;
  return std::async(policy, [bytes] { return support::sha256_hex(bytes); });
}

std::string_view without_byte_order_mark(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

Result<void> check_header(internal::CsvReader& reader, std::vector<std::string_view>& fields) {
  auto read = reader.next(fields);
  if (!read) return fail(csv_error(read.error()));
  if (!std::equal(fields.begin(), fields.end(), kHeader.begin(), kHeader.end())) {
    return fail("dataset_header",
                "Expected exactly: timestamp,open,high,low,close,volume (comma delimiter, decimal point).");
  }
  return {};
}

// The number fields of a row, each parsed or not.
using RowNumbers = std::array<std::optional<double>, kNumberColumns.size()>;

// Checks one row and makes its candle; `previous` is the candle before it, if any.
class RowReader {
 public:
  explicit RowReader(const ImportSpec& spec)
      : format_(spec.timestamp_format), step_(static_cast<std::int64_t>(spec.interval_seconds) * 1000) {}

  // The interval between open times, in milliseconds.
  [[nodiscard]] std::int64_t step() const { return step_; }

  Result<Candle> read(std::size_t row, std::string_view timestamp, const RowNumbers& numbers,
                      const Candle* previous) const {
    Candle candle;
    VELMAR_TRY(candle.open_time, read_open_time(row, timestamp, previous));
    for (std::size_t i = 0; i < kNumberColumns.size(); ++i) {
      const NumberColumn& column = kNumberColumns[i];
      const std::optional<double> value = numbers[i];
      if (!value) return fail(csv_row_error(row, column.name, "expected a finite decimal number"));
      if (!std::isfinite(*value) || (column.is_price ? *value <= 0 : *value < 0)) {
        return fail(
            csv_row_error(row, column.name, "spot prices must be positive, volume nonnegative and all values finite"));
      }
      candle.*column.member = *value;
    }
    if (candle.low > std::min(candle.open, candle.close) || candle.low > candle.high ||
        candle.high < std::max(candle.open, candle.close)) {
      return fail(csv_row_error(row, "OHLC", "low/high do not contain the open and close"));
    }
    return candle;
  }

 private:
  Result<std::int64_t> read_open_time(std::size_t row, std::string_view field, const Candle* previous) const {
    auto parsed = format_ == TimestampFormat::unix_millis ? internal::parse_unix_millis(field)
                                                          : internal::parse_rfc3339_millis(field);
    if (!parsed) return fail(csv_row_error(row, "timestamp", parsed.error()));
    const std::int64_t time = *parsed;
    if (static_cast<std::uint64_t>(time) > static_cast<std::uint64_t>(kMaxOpenTime) || time % step_ != 0) {
      return fail(
          csv_row_error(row, "timestamp", "must be between 1970 and 2100 and aligned to the declared UTC interval"));
    }
    if (previous == nullptr) return time;
    if (time <= previous->open_time) {
      return fail(csv_row_error(row, "timestamp", "duplicate or out-of-order observation"));
    }
    if (time - previous->open_time != step_) {
      const std::int64_t missing = (time - previous->open_time) / step_ - 1;
      return fail(CodedError::make_owned(
          "dataset_gap", "Row " + std::to_string(row) + ": gap after " + std::to_string(previous->open_time) + " (" +
                             std::to_string(missing) +
                             " missing candles). This CSV version rejects gaps. Nothing is filled or imported."));
    }
    return time;
  }

  TimestampFormat format_;
  std::int64_t step_;
};

// The next row's timestamp field and numbers: straight from the text when the row is plain, else
// through the CSV reader. False at the end of the text.
class RowSource {
 public:
  explicit RowSource(internal::CsvReader& reader) : reader_(reader) { fields_.reserve(kHeader.size()); }

  Result<bool> next() {
    if (auto plain = internal::scan_plain_row(reader_.peek_record())) {
      reader_.skip_record(plain->length);
      timestamp_ = plain->timestamp;
      for (std::size_t i = 0; i < numbers_.size(); ++i) numbers_[i] = plain->numbers[i];
      return true;
    }
    auto read = reader_.next(fields_);
    if (!read) return fail(csv_error(read.error()));
    if (!*read) return false;
    timestamp_ = fields_[0];
    for (std::size_t i = 0; i < numbers_.size(); ++i) numbers_[i] = internal::parse_decimal(fields_[i + 1]);
    return true;
  }

  [[nodiscard]] std::size_t row() const { return reader_.record_line(); }
  [[nodiscard]] std::string_view timestamp() const { return timestamp_; }
  [[nodiscard]] const RowNumbers& numbers() const { return numbers_; }

 private:
  internal::CsvReader& reader_;
  std::vector<std::string_view> fields_;
  std::string_view timestamp_;
  RowNumbers numbers_;
};

// Reads the rows from `reader` on into `candles`; the first fault is the error.
Result<void> read_rows(internal::CsvReader& reader, const RowReader& rows, std::vector<Candle>& candles) {
  RowSource source(reader);
  for (;;) {
    VELMAR_TRY(const bool more, source.next());
    if (!more) return {};
    if (candles.size() == kMaxCandles) {
      return fail("dataset_size", "CSV exceeds 100,000 observations. No rows were imported or truncated.");
    }
    VELMAR_TRY(Candle candle, rows.read(source.row(), source.timestamp(), source.numbers(),
                                        candles.empty() ? nullptr : &candles.back()));
    candles.push_back(candle);
  }
}

// Room for the candles of `bytes` of rows: a row takes more than 32 bytes.
std::size_t candles_room(std::size_t bytes) { return std::min(kMaxCandles, bytes / 32 + 1); }

// Candles with room for `count`, huge pages where the system has them.
std::vector<Candle> candles_with_room(std::size_t count) {
  std::vector<Candle> candles;
  candles.reserve(count);
  support::advise_huge_pages(candles.data(), candles.capacity() * sizeof(Candle));
  return candles;
}

// `text` cut after a line end near each `count`th of it. A record never spans a line end (a quoted
// field closes on its line), so each piece holds whole records.
std::vector<std::string_view> split_at_line_ends(std::string_view text, std::size_t count) {
  std::vector<std::string_view> pieces;
  std::size_t begin = 0;
  for (std::size_t k = 1; k < count; ++k) {
    std::size_t cut = text.find_first_of("\r\n", std::max(begin, text.size() / count * k));
    if (cut == std::string_view::npos) break;
    cut += text.substr(cut).starts_with("\r\n") ? 2 : 1;
    pieces.push_back(text.substr(begin, cut - begin));
    begin = cut;
  }
  pieces.push_back(text.substr(begin));
  return pieces;
}

// Reads the rows of one piece, as the rows after a header, into exactly the candles of `out`;
// false at a fault or when the piece holds another count of rows.
bool read_piece(std::string_view piece, const RowReader& rows, std::span<Candle> out) {
  internal::CsvReader reader(piece, kHeader.size());
  RowSource source(reader);
  for (std::size_t filled = 0;; ++filled) {
    const Result<bool> more = source.next();
    if (!more || !*more) return more && filled == out.size();
    if (filled == out.size()) return false;
    const Candle* previous = filled == 0 ? nullptr : &out[filled - 1];
    auto candle = rows.read(source.row(), source.timestamp(), source.numbers(), previous);
    if (!candle) return false;
    out[filled] = *candle;
  }
}

// The candles of the rows after the header, read in pieces on threads of their own straight into
// their places, counted first; nothing when a piece has a fault, two pieces do not follow on (the
// first open time of one an interval after the last of the one before: the check its first row
// skipped) or there are more rows than a dataset holds, so that the rows read in one word the first
// fault in the file.
std::optional<std::vector<Candle>> read_pieces(std::string_view text, std::size_t count, const RowReader& rows) {
  const std::vector<std::string_view> pieces = split_at_line_ends(text, count);
  // Where each piece's candles begin, then their end.
  std::vector<std::size_t> starts(pieces.size() + 1);
  support::run_in_parallel(pieces.size(), pieces.size(),
                           [&](std::size_t i) { starts[i + 1] = internal::count_records(pieces[i]); });
  std::partial_sum(starts.begin(), starts.end(), starts.begin());
  if (starts.back() > kMaxCandles) return std::nullopt;
  std::vector<Candle> candles = candles_with_room(starts.back());
  candles.resize(starts.back());
  const std::span<Candle> all(candles);
  std::vector<char> read(pieces.size());
  support::run_in_parallel(pieces.size(), pieces.size(), [&](std::size_t i) {
    read[i] = read_piece(pieces[i], rows, all.subspan(starts[i], starts[i + 1] - starts[i]));
  });
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (read[i] == 0) return std::nullopt;
    const bool follows_on = i == 0 || starts[i] == starts[i + 1] || starts[i] == 0 ||
                            candles[starts[i]].open_time - candles[starts[i] - 1].open_time == rows.step();
    if (!follows_on) return std::nullopt;
  }
  return candles;
}

Result<std::vector<Candle>> read_candles(std::string_view text, const ImportSpec& spec, std::size_t pieces) {
  internal::CsvReader reader(text);
  std::vector<std::string_view> header;
  VELMAR_CHECK(check_header(reader, header));
  const RowReader rows(spec);
  if (pieces > 1) {
    if (auto read = read_pieces(reader.peek_record(), pieces, rows)) return std::move(*read);
  }
  std::vector<Candle> candles = candles_with_room(candles_room(text.size()));
  VELMAR_CHECK(read_rows(reader, rows, candles));
  return candles;
}

Result<DatasetManifest> make_manifest(std::string content_sha256, std::string_view file_name, ImportSpec spec,
                                      const std::vector<Candle>& candles) {
  DatasetManifest manifest;
  manifest.content_sha256 = std::move(content_sha256);
  auto identity = dataset_identity_text(manifest.content_sha256, spec);
  if (!identity) return fail("dataset_metadata", identity.error().text());
  manifest.id = support::sha256_hex(*identity);
  manifest.file_name = std::string(file_name);
  manifest.state = "imported_test";
  manifest.market_kind = "spot";
  manifest.timestamp_meaning = "candle_open";
  manifest.spec = std::move(spec);
  manifest.rows = candles.size();
  manifest.first_timestamp = candles.front().open_time;
  manifest.last_timestamp = candles.back().open_time;
  return manifest;
}

}  // namespace

CodedError csv_row_error(std::size_t row, std::string_view column, std::string_view problem) {
  return CodedError::make_owned("dataset_row", "Row " + std::to_string(row) + ", " + std::string(column) + ": " +
                                                   std::string(problem) + ". No rows were imported.");
}

CodedError csv_error(std::string_view description) { return CodedError::make("dataset_csv", description); }

Result<Dataset> import_csv(std::string_view bytes, std::string_view file_name, ImportSpec spec) {
  return import_csv_in_pieces(bytes, file_name, std::move(spec),
                              std::clamp<std::size_t>(bytes.size() / kPieceBytes, 1, kMaxPieces));
}

Result<Dataset> import_csv_in_pieces(std::string_view bytes, std::string_view file_name, ImportSpec spec,
                                     std::size_t pieces) {
  VELMAR_CHECK(check_import_spec(spec));
  if (bytes.size() > kMaxCsvBytes) {
    return fail("dataset_size", "CSV exceeds the 20 MiB import limit. No rows were imported.");
  }
  VELMAR_CHECK(check_display_name(file_name));
  std::future<std::string> content_sha256 = digest_beside_parse(bytes);
  if (!support::is_valid_utf8(bytes)) return fail("dataset_encoding", "CSV must be valid UTF-8.");
  const std::string_view text = without_byte_order_mark(bytes);
  VELMAR_CHECK(internal::check_quotes(text));
  VELMAR_TRY(std::vector<Candle> candles, read_candles(text, spec, pieces));
  if (candles.empty()) return fail("dataset_empty", "CSV contains no observations.");
  VELMAR_TRY(DatasetManifest manifest, make_manifest(content_sha256.get(), file_name, std::move(spec), candles));
  return Dataset{std::move(manifest), std::move(candles)};
}

}  // namespace velmar::datasets
