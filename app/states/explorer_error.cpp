#include "app/states/explorer_error.hpp"

#include <array>

namespace velmar::app {
namespace {

// Each kind's fixed text, in the order of Kind; the kinds with a detail put it after their text.
constexpr std::array<std::string_view, 10> kTexts{
    "the item does not exist",
    "invalid name: ",
    "an item with that name already exists in this folder",
    "the destination is not a folder",
    "the item is not an environment",
    "a folder cannot be moved into itself",
    "invalid graph: ",
    "the file uses format ",
    "damaged file: ",
    "disk error: ",
};
static_assert(kTexts.size() == static_cast<std::size_t>(ExplorerError::Kind::disk) + 1);

}  // namespace

std::string ExplorerError::display() const {
  std::string out(kTexts[static_cast<std::size_t>(kind)]);
  if (kind == Kind::newer_format)
    return out + std::to_string(found) + " and this version of VELMAR supports up to " + std::to_string(supported) +
           ". Update VELMAR";
  return out + detail;
}

}  // namespace velmar::app
