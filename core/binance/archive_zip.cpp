/*
 * Opens a ZIP held in memory with libzip and streams its single entry to a callback.
 * unzip_single_csv settles what can be told from the directory, namely the entry count, the name
 * and the listed size, before read_entry unpacks anything. read_entry then counts the bytes and
 * sums their CRC-32 as it hands them on, so the callback has already seen them when the final
 * comparison decides whether they count.
 */
#include "binance/archive_zip.hpp"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <memory>

namespace velmar::binance {
namespace {

using support::Result;

constexpr std::uint64_t kPiece = 1 << 20;

// zip_discard closes the archive without writing changes back and frees the source that the
// archive took over.
struct ArchiveCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Hands the entry on, never more than one byte past its listed size; then the bytes must be what
// the directory lists: its size and its CRC-32.
Result<void> read_entry(zip_file_t* entry, std::string_view name, const zip_stat_t& listed, const CsvPiece& hand_on) {
  // With 5 bytes listed the limit is 6: an entry that really holds 206 stops after 6 and fails the
  // size comparison. The addition cannot overflow, as the caller has refused sizes above
  // kMaxArchiveCsvBytes.
  const std::uint64_t limit = listed.size + 1;  // one byte more shows a directory that lists too little
  std::string piece(std::min<std::uint64_t>(kPiece, limit), '\0');
  std::uint64_t read = 0;
  uLong crc = crc32_z(0, nullptr, 0);
  for (;;) {
    const std::size_t want = std::min<std::uint64_t>(piece.size(), limit - read);
    if (want == 0) break;
    const zip_int64_t got = zip_fread(entry, piece.data(), want);
    // libzip checks the CRC-32 itself when it reaches the end of an entry, so damaged data usually
    // ends here with its "CRC error".
    if (got < 0) return std::unexpected(integrity_error(name, zip_error_strerror(zip_file_get_error(entry))));
    if (got == 0) break;
    const std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
    read += bytes.size();
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    hand_on(bytes);
  }
  // Reached only when the listed size is exactly kMaxArchiveCsvBytes and the entry yields one byte
  // more.
  if (read > kMaxArchiveCsvBytes) return std::unexpected(integrity_error(name, "the file inside the archive is too large"));
  if (read != listed.size)
    return std::unexpected(integrity_error(name, "the file inside the archive is not the size the archive lists"));
  // An entry that yields no bytes keeps the starting value 0, so it passes only if the directory
  // lists 0.
  if (crc != listed.crc)
    return std::unexpected(integrity_error(name, "the file inside the archive does not match the CRC-32 the archive lists"));
  return {};
}

}  // namespace

support::CodedError integrity_error(std::string_view name, std::string_view reason) {
  return support::CodedError::make_owned("binance_integrity",
                                         std::string(name) + ": " + std::string(reason) + ". Nothing was imported.");
}

Result<void> unzip_single_csv(std::string_view zip_bytes, std::string_view entry_name, const CsvPiece& piece) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller; libzip reads from it in place, so zip_bytes must stay
  // valid until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(zip_bytes.data(), zip_bytes.size(), 0, &error);
  if (source == nullptr) {
    // The message belongs to `error`, so it is copied into the refusal before zip_error_fini
    // releases it.
    auto refused = integrity_error(entry_name, zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::unexpected(std::move(refused));
  }
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  if (!archive) {
    // A failed open leaves the source with the caller, while a successful one hands it to the
    // archive; freeing it after success would free it twice.
    zip_source_free(source);
    auto refused = integrity_error(entry_name, zip_error_strerror(&error));
    zip_error_fini(&error);
    return std::unexpected(std::move(refused));
  }
  zip_error_fini(&error);

  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count != 1)
    return std::unexpected(integrity_error(entry_name, "expected one file in the archive, found " + std::to_string(count)));
  // Declared after `archive`, so it is closed first, while the archive it reads from is still
  // open.
  std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), 0, 0));
  if (!entry) return std::unexpected(integrity_error(entry_name, zip_error_strerror(zip_get_error(archive.get()))));

  zip_stat_t stat;
  zip_stat_init(&stat);
  // The strict flag makes libzip follow the ZIP rule for names not flagged as UTF-8 instead of
  // guessing their encoding; the name comes back as UTF-8.
  const char* name = zip_get_name(archive.get(), 0, ZIP_FL_ENC_STRICT);
  // zip_stat_index fills only the fields it marks in `valid`, and read_entry depends on both of
  // these.
  const bool listed = zip_stat_index(archive.get(), 0, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 &&
                      (stat.valid & ZIP_STAT_CRC) != 0;
  if (name == nullptr || std::string_view(name) != entry_name || !listed || stat.size > kMaxArchiveCsvBytes)
    return std::unexpected(integrity_error(entry_name, "unexpected file name or size inside the archive"));
  return read_entry(entry.get(), entry_name, stat, piece);
}

}  // namespace velmar::binance
