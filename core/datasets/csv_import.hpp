#pragma once
// The candle CSV import: bytes, a display name and an ImportSpec become a validated Dataset whose id
// derives from the bytes and the spec. All or nothing: the first fault is the one CodedError.
//   auto dataset = import_csv(bytes, "btc-1h.csv", spec);
//   if (!dataset) return fail(dataset.error());   // "dataset_gap": "Row 4: gap after ..."
//   dataset->manifest.id;
#include <cstddef>
#include <string_view>

#include "datasets/dataset.hpp"
#include "datasets/result.hpp"

namespace velmar::datasets {

inline constexpr std::size_t kMaxCsvBytes = 20'971'520;
inline constexpr std::size_t kMaxCandles = 100'000;
// 2100-01-01T00:00:00Z.
inline constexpr std::int64_t kMaxOpenTime = 4'102'444'800'000;

[[nodiscard]] Result<Dataset> import_csv(std::string_view bytes, std::string_view file_name, ImportSpec spec);
// import_csv with the rows read in `pieces` pieces at once, each on its own thread (import_csv picks
// the count by the size): the same dataset or the same refusal for every count.
[[nodiscard]] Result<Dataset> import_csv_in_pieces(std::string_view bytes, std::string_view file_name,
                                                   ImportSpec spec, std::size_t pieces);

// "dataset_row": "Row {row}, {column}: {problem}. No rows were imported."
[[nodiscard]] CodedError csv_row_error(std::size_t row, std::string_view column, std::string_view problem);
// "dataset_csv" with the CSV reader's description of the fault.
[[nodiscard]] CodedError csv_error(std::string_view description);

}  // namespace velmar::datasets
