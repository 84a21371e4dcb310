// AI data cutoff commands and the AI's own runs.
#include "app/commands/areas.hpp"
#include "app/commands/run_steps.hpp"
#include "app/states/ai_cutoff_state.hpp"
#include "app/states/datasets_state.hpp"
#include "datasets/dataset_store.hpp"
#include "runs/ai_run.hpp"
#include "strategy/backtest_settings.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/strategy_signature.hpp"
#include "support/json_writer.hpp"

namespace velmar::app {
namespace {

using strategy::BacktestSettings;
using strategy::GraphDocument;

// {"formatVersion":1,"cutoff":…,"required":…} in that order, formatVersion only when the setting has one.
Answer answer_setting(const HeldCutoff& setting) {
  // A setting that could not be read is passed on as the command's error, so the page never
  // mistakes it for "no cutoff".
  if (!setting) return std::unexpected(setting.error());
  support::JsonWriter w({}, 64);
  w.begin_object();
  if (setting->format_version) w.field_u64("formatVersion", *setting->format_version);
  w.field_or_null("cutoff", setting->cutoff);
  w.field_bool("required", setting->required);
  w.end_object();
  auto text = std::move(w).finish();
  if (!text) return std::unexpected(text.error().text());
  return JsonText{std::move(*text)};
}

Answer ai_cutoff_get(AiCutoffState* cutoff) { return answer_setting(cutoff->get()); }

Answer ai_cutoff_set(AiCutoffState* cutoff, const std::optional<std::string>& day, bool required) {
  // The answer is written from what the state returns, so setting and getting give the page the
  // same JSON shape.
  return answer_setting(cutoff->set(day, required));
}

// A backtest or an ablation behind the owner's cutoff, finished and stored like every run.
Answer strategy_ai_run(DatasetsState* datasets, AiCutoffState* cutoff_state, const GraphDocument& graph,
                       const std::string& dataset_id, const BacktestSettings& settings, bool ablation,
                       const std::optional<std::string>& strategy_id) {
  const auto root = datasets_root(datasets);
  // The checks run from here in a fixed order: data folder, readable setting, usable cutoff,
  // dataset. A refusal in the first three therefore comes before any dataset is opened.
  if (!root) return std::unexpected(root.error());
  // The cutoff is read once, at the start of the run.
  const HeldCutoff setting = cutoff_state->get();
  if (!setting) return std::unexpected(setting.error());
  const auto cutoff = runs::require_ai_cutoff(*setting);
  if (!cutoff) return std::unexpected(cutoff.error().message);
  auto dataset = datasets::open_dataset(*root, dataset_id);
  if (!dataset) return refused(dataset.error());
  // Uses the cutoff taken from the single read above, so a change made during the run applies only
  // to later runs.
  auto report = runs::ai_strategy_run(graph, *dataset, settings, ablation, *cutoff);
  if (!report) return std::unexpected(report.error().message);
  // This may be empty. The run is then still finished and answered, just without the mark set on
  // the next line.
  auto tries = try_context(strategy_id, *dataset, strategy::strategy_signature(graph));
  if (tries) tries->ai_run = true;
  // The report is moved into the finishing step and must not be used afterwards.
  return answer_run(runs::finish_run_report(*root, std::move(*report), tries, system_clock()));
}

}  // namespace

std::vector<Command> ai_data_commands() {
  using enum ThreadClass;
  // One extractor serves all three commands. Each command lists its extractors in the order of its
  // function's parameters, so a change to one list needs the same change in the other. The run is
  // placed on the pool because a backtest would hold up the main thread.
  const state<AiCutoffState> cutoff;
  return {
      command("ai_cutoff_get", main, ai_cutoff_get, cutoff),
      command("ai_cutoff_set", main, ai_cutoff_set, cutoff, optional_text{"cutoff"}, flag{"required"}),
      command("strategy_ai_run", pool, strategy_ai_run, state<DatasetsState>{}, cutoff,
              read_with{"graph", strategy::graph_document_reader}, text{"datasetId"},
              read_with{"settings", strategy::backtest_settings_reader}, flag{"ablation"}, optional_text{"strategyId"}),
  };
}

}  // namespace velmar::app
