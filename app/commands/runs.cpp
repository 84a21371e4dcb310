// The node catalog, the run commands over stored datasets, and report export and reveal.
#include "app/commands/areas.hpp"
#include "app/commands/run_steps.hpp"
#include "app/file_manager.hpp"
#include "app/report_files.hpp"
#include "app/states/datasets_state.hpp"
#include "app/states/public_data_client.hpp"
#include "datasets/run_store.hpp"
#include "editor/node_catalog.hpp"
#include "public_data/run_world_data.hpp"
#include "runs/backtest_report.hpp"
#include "runs/batch_run.hpp"
#include "runs/ablation.hpp"
#include "runs/graph_ablation.hpp"
#include "runs/run_completion.hpp"
#include "runs/signals_backtest.hpp"
#include "runs/trade_replay.hpp"
#include "strategy/backtest_settings.hpp"
#include "strategy/graph_document.hpp"
#include "strategy/strategy_signature.hpp"
#include "strategy/world_inputs.hpp"
#include "strategy/world_placement.hpp"
#include "support/clock.hpp"
#include "support/text.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using strategy::BacktestSettings;
using strategy::EventCalendar;
using strategy::GraphDocument;
using strategy::WorldInputs;

// A state that may be missing: nullptr then.
template <class T>
struct state_if_any {
  using value_type = T*;
  // A missing state is not a refusal here: the command still runs, and the functions that take the
  // pointer must test it for null.
  [[nodiscard]] Result<T*> decode(const Args& args) const { return args.env().states.find<T>(); }
};

// A report answered in the compact canonical form it is stored in.
Answer answer_report(const support::Result<nlohmann::json>& report) {
  if (!report) return refused(report.error());
  // Writing the JSON can fail on its own, apart from the report's error above, and is then
  // rejected with the writer's text.
  auto bytes = support::json_to_vec(*report);
  if (!bytes) return std::unexpected(bytes.error().text());
  return JsonText{std::move(*bytes)};
}

// The World series a run's graph reads and the calendar of announced events, from the World data
// client's snapshot (reused for an hour) and handed over as JSON. Any problem means none: the run
// goes without World data.
std::optional<WorldInputs> world_inputs_for_run(PublicDataClient* world, const GraphDocument& graph) {
  // The ids come first, so a graph that reads no World series returns before the clock or the
  // client is touched.
  const std::vector<std::string> ids = strategy::world_series_ids(graph);
  if (ids.empty() || world == nullptr || !world->client) return std::nullopt;
  const auto now = wall_clock_millis();
  if (!now) return std::nullopt;
  // The agent is handed over as a callable, so it is asked for only if the callee calls it. The
  // lambda holds the bare pointer, which was tested for null above.
  const auto inputs = public_data::run_world_inputs(**world->client, ids, *now, [world] { return world->agent(); });
  if (!inputs) return std::nullopt;
  // The JSON carries the values from the public_data type to the strategy type that the run
  // services take; a form that the strategy reader refuses counts as no data.
  auto read = WorldInputs::from_json(inputs->to_json());
  if (!read) return std::nullopt;
  return std::move(*read);
}
// Follows the same steps as world_inputs_for_run but takes no graph, so a backtest asks for the
// calendar even when its graph reads no World series.
std::optional<EventCalendar> event_calendar_for_run(PublicDataClient* world) {
  if (world == nullptr || !world->client) return std::nullopt;
  const auto now = wall_clock_millis();
  if (!now) return std::nullopt;
  const auto calendar = public_data::run_event_calendar(**world->client, *now, [world] { return world->agent(); });
  if (!calendar) return std::nullopt;
  auto read = EventCalendar::from_json(calendar->to_json());
  if (!read) return std::nullopt;
  return std::move(*read);
}

// The pointer leads into the caller's optional, so that optional must outlive every use of it.
// Callers keep it in a named local or parameter; a pointer kept from a temporary would dangle once
// the statement ends.
template <class T>
const T* if_any(const std::optional<T>& value) {
  return value ? &*value : nullptr;
}

Answer catalog_get() {
  auto catalog = editor::node_catalog();
  if (!catalog) return std::unexpected(catalog.error().display());
  return answer_json(*catalog);
}

Answer strategy_run_csv(DatasetsState* datasets, PublicDataClient* world, const GraphDocument& graph,
                        const std::string& dataset_id) {
  // The root is checked before any World data is asked for, so a folder lost at start-up is
  // answered at once.
  const auto root = datasets_root(datasets);
  if (!root) return std::unexpected(root.error());
  const auto inputs = world_inputs_for_run(world, graph);
  auto dataset = datasets->opened.open(*root, dataset_id);
  if (!dataset) return refused(dataset.error());
  // The first star opens the result and the second the handle inside it. The handle stays in this
  // local until the run has been finished.
  auto report = runs::csv_batch_run(graph, **dataset, if_any(inputs));
  if (!report) return refused(report.error());
  // No try context or clock is passed, unlike in the backtests: this command takes no strategy id
  // to count a try under.
  return answer_run(runs::finish_run_report(*root, std::move(*report)));
}

// The backtest and the ablation of a graph differ only in the run service.
template <auto run>
Answer graph_backtest(DatasetsState* datasets, PublicDataClient* world, const GraphDocument& graph,
                      const std::string& dataset_id, const BacktestSettings& settings,
                      const std::optional<std::string>& strategy_id) {
  const auto root = datasets_root(datasets);
  if (!root) return std::unexpected(root.error());
  const auto calendar = event_calendar_for_run(world);
  const auto inputs = world_inputs_for_run(world, graph);
  auto dataset = datasets->opened.open(*root, dataset_id);
  if (!dataset) return refused(dataset.error());
  // Whatever service is given as the template argument must accept these five arguments in this
  // order. A null calendar or null inputs mean that none could be had, and the run goes on.
  auto report = run(graph, **dataset, settings, if_any(calendar), if_any(inputs));
  if (!report) return refused(report.error());
  // The try is built from the graph and the dataset, not from the report, so it can share a call
  // with the moved report.
  return answer_run(runs::finish_run_report(*root, std::move(*report),
                                            try_context(strategy_id, **dataset, strategy::strategy_signature(graph)),
                                            system_clock(), datasets->reports));
}

// The digest the signals run put in its report; empty when it holds none.
std::string signals_file_sha256(const runs::BacktestReport& report) {
  const nlohmann::json& keys = report.json_keys();
  const auto file = keys.find("signalsFile");
  // For example, {"signalsFile":{"sha256":"ab12"}} gives "ab12", while a null signalsFile stops
  // here and a numeric sha256 fails the string test below. Each of the failures gives an empty
  // digest instead of an exception.
  if (file == keys.end() || !file->is_object()) return {};
  const auto sha = file->find("sha256");
  return sha != file->end() && sha->is_string() ? sha->get<std::string>() : std::string();
}

Answer strategy_signals_csv(DatasetsState* datasets, PublicDataClient* world, const std::string& signals,
                            const std::string& file_name, const std::string& dataset_id,
                            const BacktestSettings& settings, bool ablation,
                            const std::optional<std::string>& strategy_id) {
  const auto root = datasets_root(datasets);
  if (!root) return std::unexpected(root.error());
  // Only the calendar is fetched: there is no graph here whose World series could be looked up.
  const auto calendar = event_calendar_for_run(world);
  auto dataset = datasets->opened.open(*root, dataset_id);
  if (!dataset) return refused(dataset.error());
  // Both services take the same arguments and give the same kind of result, so the steps after
  // this choice are shared.
  auto report = ablation ? runs::signals_ablation_run(signals, file_name, **dataset, settings, if_any(calendar))
                         : runs::signals_backtest_run(signals, file_name, **dataset, settings, if_any(calendar));
  if (!report) return refused(report.error());
  // The digest must be read in a statement of its own, before the report is moved away. Inside the
  // call below, the order in which arguments are evaluated is unspecified, and the report could
  // already be empty.
  std::string signature = strategy::signals_signature(signals_file_sha256(*report));
  return answer_run(runs::finish_run_report(*root, std::move(*report),
                                            try_context(strategy_id, **dataset, std::move(signature)), system_clock(),
                                            datasets->reports));
}

Answer strategy_run_load(DatasetsState* datasets, const std::string& run_id) {
  const auto root = datasets_root(datasets);
  if (!root) return std::unexpected(root.error());
  // The stored run is written out again by answer_report, not passed on as file bytes.
  return answer_report(datasets::load_run(*root, run_id));
}

// The World inputs come from the page's arguments, not from the data client, so a replay sees the
// values it was handed, not a newer snapshot. Without a graph or inputs the service receives null
// pointers.
Answer strategy_trade_replay(DatasetsState* datasets, const std::optional<GraphDocument>& graph,
                             const std::optional<WorldInputs>& world, const std::string& dataset_id,
                             std::uint64_t entry_bar, std::uint64_t exit_bar, const std::string& exit_reason) {
  const auto root = datasets_root(datasets);
  if (!root) return std::unexpected(root.error());
  auto dataset = datasets->opened.open(*root, dataset_id);
  if (!dataset) return refused(dataset.error());
  return answer_report(runs::replay_trade(if_any(graph), if_any(world), **dataset, {entry_bar, exit_bar, exit_reason}));
}

Answer report_export(const AppHandle* app, const std::string& file_name, const std::string& html) {
  // The limit counts bytes, not characters, and is tested before the folder is looked up or
  // anything is written. A report of exactly max_report_bytes passes.
  if (html.size() > max_report_bytes) return std::unexpected<std::string>("The report is larger than 20 MB.");
  const auto folder = reports_folder(app->paths);
  if (!folder) return std::unexpected(folder.error());
  // The file is written under the name returned here, not under the page's raw text.
  const auto name = export_file_name(file_name, "html");
  if (!name) return std::unexpected(name.error());
  const auto written = export_report(*folder, *name, html);
  if (!written) return std::unexpected(written.error());
  // A path may hold bytes that are not valid UTF-8, which JSON text cannot carry, so it is cleaned
  // before it is answered.
  return answer_json(support::sanitize_utf8(written->string()));
}

Answer report_reveal(const AppHandle* app, FileManager* files, const std::string& path) {
  const auto folder = reports_folder(app->paths);
  if (!folder) return std::unexpected(folder.error());
  // The page's path is resolved against the reports folder first, and the file manager is given
  // only the item that comes back.
  const auto item = exported_file(*folder, path);
  if (!item) return std::unexpected(item.error());
  if (auto shown = files->show(*item); !shown) return std::unexpected(shown.error().message);
  return answer_null();
}

}  // namespace

std::vector<Command> runs_commands() {
  using enum ThreadClass;
  // These readers are named once because several commands share them, which keeps their keys and
  // record readers the same throughout.
  const state<DatasetsState> datasets;
  const state_if_any<PublicDataClient> world;
  const read_with graph{"graph", strategy::graph_document_reader};
  const read_with settings{"settings", strategy::backtest_settings_reader};
  // Readers match parameters by position, and neighbours of one type can be swapped without a
  // compile error: entryBar and exitBar are both u64, and signals, fileName and datasetId are all
  // text. Check the order against the function's signature when changing either.
  return {
      command("catalog_get", inline_body, catalog_get),
      command("strategy_run_csv", pool, strategy_run_csv, datasets, world, graph, text{"datasetId"}),
      command("strategy_backtest_csv", pool, graph_backtest<runs::backtest_dataset>, datasets, world, graph,
              text{"datasetId"}, settings, optional_text{"strategyId"}),
      command("strategy_ablation_csv", pool, graph_backtest<runs::ablation_run>, datasets, world, graph,
              text{"datasetId"}, settings, optional_text{"strategyId"}),
      command("strategy_signals_csv", pool, strategy_signals_csv, datasets, world, text{"signals"}, text{"fileName"},
              text{"datasetId"}, settings, flag{"ablation"}, optional_text{"strategyId"}),
      command("strategy_run_load", pool, strategy_run_load, datasets, text{"runId"}),
      command("strategy_trade_replay", pool, strategy_trade_replay, datasets,
              optional_read_with{"graph", strategy::graph_document_reader},
              optional_read_with{"world", strategy::world_inputs_reader}, text{"datasetId"}, u64{"entryBar"},
              u64{"exitBar"}, text{"exitReason"}),
      command("report_export", pool, report_export, app_handle{}, text{"fileName"}, text{"html"}),
      command("report_reveal", main, report_reveal, app_handle{}, state<FileManager>{}, text{"path"}),
  };
}

}  // namespace velmar::app
