#pragma once
// What an assignment target or a by-reference argument names: a global variable, or a variable
// of one frame of the call stack. Fields and elements are variables of their own: a field is
// "name.field", and every element of an array is the one variable "name[]".
//   Place total = Place::global("total");
//   Place first = member_place(Place::local("rates", 2), "[]");  // rates[] in frame 2
//   first == Place::local("rates[]", 2);                         // true
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmar::mql5 {

struct Place {
  std::string name;
  std::optional<std::size_t> frame;  // counted from the bottom of the stack; none for a global

  [[nodiscard]] static Place global(std::string_view name) { return Place{std::string(name), std::nullopt}; }
  [[nodiscard]] static Place local(std::string_view name, std::size_t frame) {
    return Place{std::string(name), frame};
  }
  [[nodiscard]] bool is_global() const { return !frame.has_value(); }

  // Both global with the same name, or both in the same frame with the same name.
  friend bool operator==(const Place&, const Place&) = default;
};

// The object a class method runs on.
struct Receiver {
  Place object;
  std::string class_name;
};

// The place named by the place's name followed by `suffix`, in the same scope.
[[nodiscard]] inline Place member_place(const Place& place, std::string_view suffix) {
  return Place{place.name + std::string(suffix), place.frame};
}

}  // namespace velmar::mql5
