#pragma once
// What the run commands share: arguments read by their record readers, the datasets root, the
// try a run counts as, and the answer of a finished run.
//   command("strategy_backtest_csv", pool, body, read_with{"graph", strategy::graph_document_reader}, ...)
//   return answer_run(runs::finish_run_report(*root, std::move(report), try_context(id, dataset, sig), system_clock()));
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/dispatch/command.hpp"
#include "app/states/datasets_state.hpp"
#include "datasets/dataset.hpp"
#include "runs/run_completion.hpp"
#include "support/clock.hpp"
#include "support/json_decode.hpp"

namespace velmar::app {

// An argument read by its record reader; refused with the reader's reason.
template <class Reader>
struct read_with {
  std::string_view key;
  Reader reader;
  using value_type = typename Reader::value_type;
  [[nodiscard]] Result<value_type> decode(const Args& args) const {
    const nlohmann::json* value = args.find(key);
    if (value == nullptr) return std::unexpected(args.missing(key));
    auto read = support::decode::from_value(reader, *value);
    if (!read) return std::unexpected(args.invalid(key, read.error().message));
    return std::move(*read);
  }
};
// The same for an optional argument: missing or null is none.
template <class Reader>
struct optional_read_with {
  std::string_view key;
  Reader reader;
  using value_type = std::optional<typename Reader::value_type>;
  [[nodiscard]] Result<value_type> decode(const Args& args) const {
    const nlohmann::json* value = args.find(key);
    if (value == nullptr || value->is_null()) return value_type{};
    return read_with<Reader>{key, reader}.decode(args);
  }
};
// Spelled out for compilers without deduction for aggregates (clang 16, the fuzz build's).
template <class Reader>
read_with(std::string_view, Reader) -> read_with<Reader>;
template <class Reader>
optional_read_with(std::string_view, Reader) -> optional_read_with<Reader>;

// The system clock gives the tries their time.
[[nodiscard]] const support::Clock& system_clock();

// The rejection with an error's display text ("code: message").
[[nodiscard]] std::unexpected<std::string> refused(const CodedError& error);

// The finished run's stored bytes, or the display text of why it could not be finished.
[[nodiscard]] Answer answer_run(support::Result<runs::FinishedRun> finished);

// The try a run with a strategy id counts as; none without one.
[[nodiscard]] std::optional<runs::TryContext> try_context(const std::optional<std::string>& strategy_id,
                                                          const datasets::Dataset& dataset, std::string signature);

// The datasets root, or the text of the error met at start-up.
[[nodiscard]] std::expected<std::filesystem::path, std::string> datasets_root(const DatasetsState* datasets);

}  // namespace velmar::app
