#pragma once
// Short readable names of a strategy graph's nodes and conditions, made from each node's kind,
// params and connected inputs alone: "EMA(9) crosses above EMA(21)", "RSI(14) ≤ 30", "ATR(14) on 4h".
//   const KindLabels kinds = catalog_kind_labels();
//   std::string name = node_label(graph, "entry-condition", kinds);
//   std::string level = connected_level_text(graph, "entry", "stop", kinds);   // " at Session low 00:00 to 07:00"
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "strategy/graph_document.hpp"

namespace velmar::editor {

// Node kind -> the catalog's label of it.
using KindLabels = std::map<std::string, std::string, std::less<>>;

// The labels of the node catalog's entries; empty when the catalog cannot be built.
[[nodiscard]] KindLabels catalog_kind_labels();

// The user's tag, else the condition phrase, else the series label, else the kind's label and params.
[[nodiscard]] std::string node_label(const strategy::GraphDocument& graph, std::string_view node_id, const KindLabels& kinds);

// The phrase of a condition node, from the series labels of its inputs.
[[nodiscard]] std::optional<std::string> condition_phrase(const strategy::GraphDocument& graph, std::string_view node_id);

// The label of a node that gives a series; inputs are followed at most four levels below depth 0.
[[nodiscard]] std::optional<std::string> series_label(const strategy::GraphDocument& graph, std::string_view node_id,
                                                      int depth = 0);

// " at {label}" for the node connected to a Long entry's "stop" or "target", "" when none is.
[[nodiscard]] std::string connected_level_text(const strategy::GraphDocument& graph, std::string_view entry_id,
                                               std::string_view port, const KindLabels& kinds);

}  // namespace velmar::editor
