// An archive's ZIP bytes, unpacked as unzip_single_csv unpacks them: an accepted entry has the
// size and the CRC-32 that the archive's central directory lists, as read here on its own.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "binance/archive_zip.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace velmar;

namespace {

constexpr std::string_view kName = "BTCUSDT-1h-2024-01.csv";

std::uint32_t read_le(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

struct Listed {
  std::uint32_t crc;
  std::uint32_t size;
};

// The first central directory record's CRC-32 and size, from the end-of-directory record whose
// comment runs to the end of the bytes; nothing where there is none or the sizes are ZIP64's.
std::optional<Listed> listed_entry(std::string_view zip) {
  const std::string_view end_signature("PK\x05\x06", 4);
  for (std::size_t end = zip.rfind(end_signature); end != std::string_view::npos && end + 22 <= zip.size();
       end = end == 0 ? std::string_view::npos : zip.rfind(end_signature, end - 1)) {
    if (end + 22 + read_le(zip, end + 20, 2) != zip.size()) continue;
    const std::size_t directory = read_le(zip, end + 16, 4);
    if (directory + 46 > zip.size() || zip.substr(directory, 4) != std::string_view("PK\x01\x02", 4)) return std::nullopt;
    const Listed listed{read_le(zip, directory + 16, 4), read_le(zip, directory + 24, 4)};
    if (listed.size == 0xFFFFFFFF) return std::nullopt;
    return listed;
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view zip = fuzz::text_of(data, size);
  std::string csv;
  if (!binance::unzip_single_csv(zip, kName, [&csv](std::string_view piece) {
        fuzz::require(piece.size() <= (1u << 20), "pieces of at most 1 MiB");
        csv.append(piece);
      }))
    return 0;
  fuzz::require(csv.size() <= binance::kMaxArchiveCsvBytes, "at most 64 MiB");
  const auto listed = listed_entry(zip);
  if (!listed) return 0;
  fuzz::require(csv.size() == listed->size, "an accepted entry has the size its directory lists");
  const auto crc = crc32_z(0, reinterpret_cast<const Bytef*>(csv.data()), csv.size());
  fuzz::require(crc == listed->crc, "an accepted entry has the CRC-32 its directory lists");
  return 0;
}
