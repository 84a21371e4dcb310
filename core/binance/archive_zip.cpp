#include "binance/archive_zip.hpp"

#include <zip.h>

#include <memory>

namespace velmar::binance {
namespace {

using support::Result;

struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Reads the entry to its end, so that libzip checks its CRC-32; at most one byte past the limit.
Result<std::string> read_entry(zip_file_t* entry, std::string_view name, std::uint64_t declared) {
  std::string out;
  out.reserve(declared);
  constexpr std::size_t kPiece = 1 << 20;
  for (;;) {
    const std::size_t want = std::min<std::uint64_t>(kPiece, kMaxArchiveCsvBytes + 1 - out.size());
    const std::size_t at = out.size();
    out.resize(at + want);
    const zip_int64_t got = zip_fread(entry, out.data() + at, want);
    if (got < 0) return std::unexpected(integrity_error(name, zip_error_strerror(zip_file_get_error(entry))));
    out.resize(at + static_cast<std::size_t>(got));
    if (out.size() > kMaxArchiveCsvBytes) return std::unexpected(integrity_error(name, "the file inside the archive is too large"));
    if (got == 0) return out;
  }
}

}  // namespace

support::CodedError integrity_error(std::string_view name, std::string_view reason) {
  return support::CodedError::make_owned("binance_integrity",
                                         std::string(name) + ": " + std::string(reason) + ". Nothing was imported.");
}

Result<std::string> unzip_single_csv(std::string_view zip_bytes, std::string_view entry_name) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(zip_bytes.data(), zip_bytes.size(), 0, &error);
  if (source == nullptr) {
    auto refused = integrity_error(entry_name, zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::unexpected(std::move(refused));
  }
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    zip_source_free(source);
    auto refused = integrity_error(entry_name, zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::unexpected(std::move(refused));
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count != 1)
    return std::unexpected(integrity_error(entry_name, "expected one file in the archive, found " + std::to_string(count)));
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), 0, 0));
  if (!entry) return std::unexpected(integrity_error(entry_name, zip_error_strerror(zip_get_error(archive.get()))));

  zip_stat_t stat;
  zip_stat_init(&stat);
  const char* name = zip_get_name(archive.get(), 0, ZIP_FL_ENC_STRICT);
  const bool sized = zip_stat_index(archive.get(), 0, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0;
  if (name == nullptr || std::string_view(name) != entry_name || !sized || stat.size > kMaxArchiveCsvBytes)
    return std::unexpected(integrity_error(entry_name, "unexpected file name or size inside the archive"));
  return read_entry(entry.get(), entry_name, stat.size);
}

}  // namespace velmar::binance
