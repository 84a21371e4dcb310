/*
 * Reads the JSON form of the archive switches into an ArchiveSwitches, with tables that map the
 * form names to their enumerators. Keys left out keep their defaults, while unknown keys and
 * unknown forms throw.
 */
#include "archive_faults.hpp"

#include <array>
#include <stdexcept>
#include <utility>

namespace velmar::fakes {
namespace {

using nlohmann::json;

// Searches the table for the name. A value that is not a string equals no name, so it ends in the
// throw too, and dump() puts it into the message as JSON.
template <class E, std::size_t N>
E form_of(const json& value, const std::array<std::pair<const char*, E>, N>& names) {
  for (const auto& [name, form] : names)
    if (value == name) return form;
  throw std::invalid_argument("unknown form " + value.dump());
}

constexpr std::array<std::pair<const char*, ChecksumForm>, 8> kChecksumForms{{
    {"normal", ChecksumForm::normal},
    {"digest_only", ChecksumForm::digest_only},
    {"upper_case", ChecksumForm::upper_case},
    {"wrong", ChecksumForm::wrong},
    {"other_name", ChecksumForm::other_name},
    {"empty", ChecksumForm::empty},
    {"missing", ChecksumForm::missing},
    {"oversized", ChecksumForm::oversized},
}};
constexpr std::array<std::pair<const char*, ZipForm>, 6> kZipForms{{
    {"normal", ZipForm::normal},
    {"two_entries", ZipForm::two_entries},
    {"wrong_entry_name", ZipForm::wrong_entry_name},
    {"oversized_entry", ZipForm::oversized_entry},
    {"damaged_crc", ZipForm::damaged_crc},
    {"not_a_zip", ZipForm::not_a_zip},
}};
constexpr std::array<std::pair<const char*, CsvForm>, 8> kCsvForms{{
    {"plain", CsvForm::plain},
    {"header", CsvForm::header},
    {"crlf", CsvForm::crlf},
    {"microseconds", CsvForm::microseconds},
    {"bad_number", CsvForm::bad_number},
    {"cr_only", CsvForm::cr_only},
    {"swapped", CsvForm::swapped},
    {"padded", CsvForm::padded},
}};

// Starts from a fault that changes nothing and sets the keys given. A JSON null has no items, so
// it reads as that default fault.
ArchiveFault fault_of(const json& value) {
  ArchiveFault f;
  for (const auto& [key, v] : value.items()) {
    if (key == "missing") f.missing = v.get<bool>();
    else if (key == "status") f.status = v.get<int>();
    else if (key == "checksumStatus") f.checksum_status = v.get<int>();
    else if (key == "oversizedBody") f.oversized_body = v.get<bool>();
    else if (key == "delayMs") f.delay_ms = v.get<int>();
    else if (key == "checksum") f.checksum = form_of(v, kChecksumForms);
    else if (key == "zip") f.zip = form_of(v, kZipForms);
    else if (key == "csv") f.csv = form_of(v, kCsvForms);
    else throw std::invalid_argument("unknown fault key " + key);
  }
  return f;
}

}  // namespace

ArchiveSwitches archive_switches_from_json(const json& value) {
  ArchiveSwitches s;
  try {
    if (!value.is_object()) throw std::invalid_argument("the switches must be an object");
    for (const auto& [key, v] : value.items()) {
      if (key == "listings") {
        for (const auto& [symbol, at] : v.items()) s.listings[symbol] = at.get<std::int64_t>();
      } else if (key == "outages") {
        // at() throws when one of the three keys is absent, so an outage is never stored half
        // filled.
        for (const json& o : v)
          s.outages.push_back({o.at("symbol").get<std::string>(), o.at("from").get<std::int64_t>(), o.at("to").get<std::int64_t>()});
      } else if (key == "archives") {
        // Each entry starts from the defaults, not from "every". With "every" at a delayMs of 200
        // and an entry of only {"csv": "crlf"}, that archive answers without delay.
        for (const auto& [name, fault] : v.items()) s.archives[name] = fault_of(fault);
      } else if (key == "every") {
        s.every = fault_of(v);
      } else {
        throw std::invalid_argument("unknown switch " + key);
      }
    }
  } catch (const json::exception& e) {
    // Type errors and absent outage keys arrive as nlohmann exceptions and leave as the type the
    // header promises.
    throw std::invalid_argument(e.what());
  }
  return s;
}

}  // namespace velmar::fakes
