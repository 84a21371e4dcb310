#pragma once
// The error of every explorer store operation; its display text is what the explorer commands answer.
//   return std::unexpected(ExplorerError::invalid_name("it is too long"));
//   error.display();   // "invalid name: it is too long"
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace velmar::app {

struct ExplorerError {
  enum class Kind {
    not_found,
    invalid_name,
    name_taken,
    not_a_folder,
    not_an_environment,
    move_into_itself,
    invalid_graph,
    newer_format,
    damaged,
    disk,
  };

  Kind kind;
  // The reason, the check's text, the reader's or the system's description; empty for the plain kinds.
  std::string detail;
  // newer_format: the version found and the highest one supported.
  std::uint64_t found = 0;
  std::uint64_t supported = 0;

  [[nodiscard]] static ExplorerError of(Kind kind) { return ExplorerError{kind, {}}; }
  [[nodiscard]] static ExplorerError invalid_name(std::string_view reason) {
    return ExplorerError{Kind::invalid_name, std::string(reason)};
  }
  [[nodiscard]] static ExplorerError invalid_graph(std::string detail) { return ExplorerError{Kind::invalid_graph, std::move(detail)}; }
  [[nodiscard]] static ExplorerError newer_format(std::uint64_t found, std::uint64_t supported) {
    return ExplorerError{Kind::newer_format, {}, found, supported};
  }
  [[nodiscard]] static ExplorerError damaged(std::string detail) { return ExplorerError{Kind::damaged, std::move(detail)}; }
  [[nodiscard]] static ExplorerError disk(std::string detail) { return ExplorerError{Kind::disk, std::move(detail)}; }

  // "the item does not exist", "invalid name: it cannot be empty", "disk error: No space left on device", ...
  [[nodiscard]] std::string display() const;

  friend bool operator==(const ExplorerError&, const ExplorerError&) = default;
};

template <class T>
using ExplorerResult = std::expected<T, ExplorerError>;

// The reasons of an invalid name.
inline constexpr std::string_view kNameEmpty = "it cannot be empty";
inline constexpr std::string_view kNameTooLong = "it is too long";
inline constexpr std::string_view kNameNotAllowed = "it contains characters that are not allowed";

}  // namespace velmar::app
