/*
 * Converts a dataset manifest and its import settings into JSON objects for a report, copying
 * fields one for one.
 */
#include "runs/dataset_value.hpp"

namespace velmar::runs {

using support::Json;

// The timestamp format is written by name, so readers do not depend on the enum's numeric values.
Json import_spec_value(const datasets::ImportSpec& spec) {
  return Json{{"symbol", spec.symbol},
              {"venue", spec.venue},
              {"baseCurrency", spec.base_currency},
              {"quoteCurrency", spec.quote_currency},
              {"intervalSeconds", spec.interval_seconds},
              {"timestampFormat", datasets::timestamp_format_name(spec.timestamp_format)},
              {"source", spec.source}};
}

// The import settings stay nested under "spec", not merged into the manifest's own keys.
Json dataset_manifest_value(const datasets::DatasetManifest& m) {
  return Json{{"formatVersion", m.format_version},
              {"id", m.id},
              {"contentSha256", m.content_sha256},
              {"fileName", m.file_name},
              {"state", m.state},
              {"marketKind", m.market_kind},
              {"timestampMeaning", m.timestamp_meaning},
              {"spec", import_spec_value(m.spec)},
              {"rows", m.rows},
              {"firstTimestamp", m.first_timestamp},
              {"lastTimestamp", m.last_timestamp}};
}

}  // namespace velmar::runs
