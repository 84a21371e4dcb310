#pragma once
// manifest.json: the DatasetManifest as two-space pretty JSON in field order, and its strict reader.
//   VELMAR_TRY(auto text, manifest_to_json(manifest));      // "{\n  \"formatVersion\": 1,\n ..."
//   auto back = manifest_from_json(text);                   // every key required, none unknown or twice
#include <string>
#include <string_view>

#include "datasets/dataset.hpp"
#include "support/json.hpp"

namespace velmar::datasets {

[[nodiscard]] support::JsonResult<std::string> manifest_to_json(const DatasetManifest& manifest);
// Reads the eleven keys (and the spec's seven); layout is ignored.
[[nodiscard]] support::JsonResult<DatasetManifest> manifest_from_json(std::string_view text);

}  // namespace velmar::datasets
