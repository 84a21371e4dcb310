/*
 * Builds ZIP archives in memory through libzip, then optionally falsifies them byte by byte.
 * build_zip writes into a growable buffer source and reads the result back after closing the
 * archive. The other two functions take finished bytes by value and return an altered copy of the
 * same length, so offsets inside the archive stay valid. Failures are thrown: runtime_error from
 * libzip calls, invalid_argument for bytes that cannot be altered as asked.
 */
#include "zip_builder.hpp"

#include <zip.h>

#include <stdexcept>

namespace velmar::fakes {
namespace {

[[noreturn]] void fail(const char* what, zip_error_t* error) {
  std::string text = std::string(what) + ": " + zip_error_strerror(error);
  throw std::runtime_error(text);
}

// The size is found by seeking to the end; the source must then be rewound, or the read would
// start past the last byte.
std::string read_all(zip_source_t* source) {
  if (zip_source_open(source) < 0) fail("zip_source_open", zip_source_error(source));
  zip_source_seek(source, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(source);
  zip_source_seek(source, 0, SEEK_SET);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (zip_source_read(source, bytes.data(), bytes.size()) != size) fail("zip_source_read", zip_source_error(source));
  zip_source_close(source);
  return bytes;
}

}  // namespace

std::string build_zip(const std::vector<ZipEntry>& entries) {
  // libzip writes nothing for an archive without entries: that is the end record alone.
  if (entries.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (source == nullptr) fail("zip_source_buffer_create", &error);
  // On success the archive takes over the source; on failure it remains ours to free.
  zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    fail("zip_open_from_source", &error);
  }
  // zip_close drops the archive's reference to the source. This extra one keeps the written bytes
  // alive for read_all and is released afterwards.
  zip_source_keep(source);
  for (const ZipEntry& entry : entries) {
    // The last argument 0 leaves the memory with the entry: libzip reads it only in zip_close, so
    // entries must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
    const zip_int64_t index =
        zip_file_add(archive, entry.name.c_str(), data, entry.cp437_name ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      fail("zip_file_add", zip_get_error(archive));
    }
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), entry.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
  }
  // Compression and writing happen here. After a failure the archive is still open and owns the
  // error, so the text is copied before zip_discard.
  if (zip_close(archive) < 0) {
    zip_error_t* close_error = zip_get_error(archive);
    std::string text = std::string("zip_close: ") + zip_error_strerror(close_error);
    zip_discard(archive);
    zip_source_free(source);
    throw std::runtime_error(text);
  }
  std::string bytes = read_all(source);
  zip_source_free(source);
  return bytes;
}

std::string with_listed_entry(std::string zip, const ListedEntry& listed) {
  // The local header (PK\3\4) keeps CRC-32, compressed size and size at 14, 18 and 22; the central
  // directory record (PK\1\2) at 16, 20 and 24.
  auto put = [&zip](std::size_t at, std::optional<std::uint32_t> value) {
    if (!value) return;
    // Little-endian, as ZIP requires: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((*value >> (8 * i)) & 0xff);
  };
  const std::size_t local = zip.find(std::string("PK\x03\x04", 4));
  const std::size_t central = zip.rfind(std::string("PK\x01\x02", 4));
  if (local == std::string::npos || central == std::string::npos) throw std::invalid_argument("not an archive with an entry");
  for (auto [header, offset] : {std::pair{local, std::size_t{14}}, std::pair{central, std::size_t{16}}}) {
    put(header + offset, listed.crc);
    put(header + offset + 4, listed.compressed_size);
    put(header + offset + 8, listed.size);
  }
  return zip;
}

std::string with_damaged_entry(std::string zip, const std::string& content) {
  const std::size_t at = zip.find(content);
  // The empty check is needed because find reports an empty text at position 0.
  if (content.empty() || at == std::string::npos) throw std::invalid_argument("the content is not stored in the archive");
  // Flipping one bit is sure to change the byte.
  zip[at] = static_cast<char>(zip[at] ^ 0x01);
  return zip;
}

}  // namespace velmar::fakes
