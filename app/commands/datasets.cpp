// Dataset store commands: listing, closes, CSV import and the download from the exchange's archive.
#include "app/commands/areas.hpp"
#include "app/states/datasets_state.hpp"
#include "binance/archive_download.hpp"
#include "datasets/dataset_store.hpp"
#include "datasets/import_spec.hpp"
#include "datasets/run_series.hpp"
#include "runs/dataset_value.hpp"
#include "support/clock.hpp"
#include "support/json_decode.hpp"

namespace velmar::app {
namespace {

namespace decode = support::decode;

// A misspelt or repeated key is refused with an error, where a lenient reader would quietly drop
// it.
constexpr decode::KeyPolicy kStrict{decode::UnknownKeys::refuse, decode::DuplicateFields::refuse};

// Built once, on the first call; C++ makes that initialization safe when several pool threads
// arrive together. The order of the fields matters, because a request may also come as an array,
// such as ["BTCUSDT","1h","2024-01-01","2024-01-02"], which is read by position.
const auto& request_reader() {
  using binance::Request;
  static const auto reader = decode::record<Request>(
      "Request", kStrict, decode::field("symbol", &Request::symbol, decode::string),
      decode::field("interval", &Request::interval, decode::string), decode::field("from", &Request::from, decode::string),
      decode::field("to", &Request::to, decode::string));
  return reader;
}

// The `request` argument, read as a Request at the boundary.
struct download_request {
  std::string_view key;
  using value_type = binance::Request;
  // A missing key and a value of the wrong shape give different errors, and both name the key. A
  // failure here ends the call before the handler runs.
  [[nodiscard]] Result<binance::Request> decode(const Args& args) const {
    const nlohmann::json* value = args.find(key);
    if (value == nullptr) return std::unexpected(args.missing(key));
    auto request = decode::from_value(request_reader(), *value);
    if (!request) return std::unexpected(args.invalid(key, request.error().message));
    return std::move(*request);
  }
};

Answer reject(std::string text) { return std::unexpected(std::move(text)); }

// Import and download answer with the same JSON value that the listing holds for the dataset.
Answer manifest_answer(const datasets::DatasetManifest& manifest) {
  return answer_json(runs::dataset_manifest_value(manifest));
}

// The folder is a value or the error met at start-up, and each handler tests it before using it.
// One dataset that fails verification rejects the whole listing.
Answer dataset_list(DatasetsState* state) {
  if (!state->folder) return reject(state->folder.error());
  auto manifests = list_verified_datasets(*state->folder, state->side_by_side);
  if (!manifests) return reject(manifests.error().display());
  nlohmann::json list = nlohmann::json::array();
  for (const auto& manifest : *manifests) list.push_back(runs::dataset_manifest_value(manifest));
  return answer_json(list);
}

// Opens through state->opened, which import also stores through. The double dereference unwraps
// the result and then the pointer it holds.
Answer dataset_closes(DatasetsState* state, const std::string& id) {
  if (!state->folder) return reject(state->folder.error());
  auto dataset = state->opened.open(*state->folder, id);
  if (!dataset) return reject(dataset.error().display());
  return answer_json(datasets::dataset_closes_value(**dataset));
}

// The spec arrives undecoded and is read here, so its errors carry the decoder's message alone,
// without the prefix naming the argument and command.
Answer dataset_import(DatasetsState* state, const std::string& csv, const std::string& file_name,
                      const nlohmann::json& spec_value) {
  if (!state->folder) return reject(state->folder.error());
  auto spec = decode::from_value(datasets::import_spec_reader(), spec_value);
  if (!spec) return reject(spec.error().message);
  auto dataset = state->opened.store(*state->folder, csv, file_name, std::move(*spec));
  if (!dataset) return reject(dataset.error().display());
  return manifest_answer((*dataset)->manifest);
}

// A fresh agent for this call, today's UTC date from the system clock, and the message alone on failure.
Answer dataset_download_binance(DatasetsState* state, const AppHandle* app, const binance::Request& request) {
  if (!state->folder) return reject(state->folder.error());
  const auto endpoints = binance::Endpoints::at(app->services.binance_api, app->services.binance_archive);
  const auto agent = binance::exchange_agent(endpoints);
  // Declared after the agent it uses, so it is destroyed first.
  const binance::AgentGet get(*agent, endpoints);
  // Today bounds the request: a range that ends today is refused, because a day's candles are
  // published after it ends.
  const binance::Day today = binance::day_of_millis(support::SystemClock().now_millis());
  auto dataset = binance::download_dataset(*state->folder, request, today, get);
  if (!dataset) return reject(std::move(dataset.error().message));
  return manifest_answer(dataset->manifest);
}

}  // namespace

// Each row lists its argument readers in the order of the handler's parameters. The rows use the
// pool class because the handlers wait on files or the network.
std::vector<Command> datasets_commands() {
  using enum ThreadClass;
  const state<DatasetsState> datasets;
  return {
      command("dataset_list", pool, dataset_list, datasets),
      command("dataset_closes", pool, dataset_closes, datasets, text{"datasetId"}),
      command("dataset_import", pool, dataset_import, datasets, text{"csv"}, text{"fileName"}, any_value{"spec"}),
      command("dataset_download_binance", pool, dataset_download_binance, datasets, app_handle{},
              download_request{"request"}),
  };
}

}  // namespace velmar::app
