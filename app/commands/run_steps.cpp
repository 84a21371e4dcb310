/*
 * Small steps that run commands place around a run: finding the datasets root beforehand, then
 * naming the try and turning the result or error into the page's answer.
 */
#include "app/commands/run_steps.hpp"

namespace velmar::app {

const support::Clock& system_clock() {
  // Built once, on the first call, even when several threads arrive together; the reference stays
  // valid afterwards.
  static const support::SystemClock clock;
  return clock;
}

std::unexpected<std::string> refused(const CodedError& error) { return std::unexpected(error.display()); }

Answer answer_run(support::Result<runs::FinishedRun> finished) {
  if (!finished) return refused(finished.error());
  return JsonText{std::move(finished->bytes)};
}

std::optional<runs::TryContext> try_context(const std::optional<std::string>& strategy_id,
                                            const datasets::Dataset& dataset, std::string signature) {
  if (!strategy_id) return std::nullopt;
  return runs::TryContext{*strategy_id, dataset.manifest, std::move(signature)};
}

std::expected<std::filesystem::path, std::string> datasets_root(const DatasetsState* datasets) {
  if (!datasets->folder) return std::unexpected(datasets->folder.error());
  return *datasets->folder;
}

}  // namespace velmar::app
