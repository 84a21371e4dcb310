#pragma once
// A dataset's manifest as a report holds it: a JSON object with the keys of manifest.json.
//   report["dataset"] = dataset_manifest_value(dataset.manifest);
#include "datasets/dataset.hpp"
#include "support/json.hpp"

namespace velmar::runs {

// {"baseCurrency", "intervalSeconds", "quoteCurrency", "source", "symbol", "timestampFormat", "venue"}.
[[nodiscard]] support::Json import_spec_value(const datasets::ImportSpec& spec);
// The eleven keys of manifest.json, "spec" as import_spec_value.
[[nodiscard]] support::Json dataset_manifest_value(const datasets::DatasetManifest& manifest);

}  // namespace velmar::runs
