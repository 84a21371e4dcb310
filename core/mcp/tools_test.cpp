/*
 * Pins down the tool table as a client sees it, going through tool_descriptors and is_known_tool
 * alone. One test compares names, titles and hints row by row, one compares chosen descriptors and
 * schemas as exact JSON text, and one feeds near misses to the name check. Since descriptors are
 * addressed by index, reordering the table breaks the first two tests.
 */
#include "mcp/tools.hpp"

#include <gtest/gtest.h>

#include "mcp/internal/json_io.hpp"

namespace velmar::mcp {
namespace {

using nlohmann::json;

TEST(ToolTableTest, ListsTheFifteenToolsInOrderWithTheirHints) {
  struct Row {
    std::string name;
    std::string title;
    // Same order as the hints below. idempotent is spelled out per row here, whereas the table
    // derives it from two other flags.
    bool read_only, destructive, idempotent, open_world;
  };
  const std::vector<Row> rows = {
      {"list_node_types", "List node types", true, false, true, false},
      {"list_environments", "List environments", true, false, true, false},
      {"create_environment", "Create environment", false, false, false, false},
      {"open_environment", "Open environment", false, false, false, false},
      {"get_graph", "Get graph", true, false, true, false},
      {"add_node", "Add node", false, false, false, false},
      {"set_params", "Set parameters", false, false, false, false},
      {"connect", "Connect", false, false, false, false},
      {"disconnect", "Disconnect", false, true, false, false},
      {"remove_node", "Remove node", false, true, false, false},
      {"undo", "Undo", false, true, false, false},
      {"list_datasets", "List datasets", true, false, true, false},
      {"download_binance_data", "Download Binance data", false, false, true, true},
      {"run_backtest", "Run backtest", false, false, false, false},
      {"run_ablation", "Run ablation", false, false, false, false},
  };
  const json tools = tool_descriptors();
  // Must be an ASSERT: the loop indexes tools by row, and reading past the end of a const JSON
  // array is undefined.
  ASSERT_EQ(tools.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json& tool = tools[i];
    const Row& row = rows[i];
    EXPECT_EQ(tool["name"], row.name);
    EXPECT_EQ(tool["title"], row.title);
    // Compares the whole object, so a missing or extra hint fails as well. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(tool["annotations"], (json{{"readOnlyHint", row.read_only},
                                         {"destructiveHint", row.destructive},
                                         {"idempotentHint", row.idempotent},
                                         {"openWorldHint", row.open_world}}))
        << row.name;
    EXPECT_EQ(tool["inputSchema"]["type"], "object");
    EXPECT_EQ(tool["inputSchema"]["additionalProperties"], false) << row.name;
    // These two checks matter for tools without parameters, where an uninitialised JSON value
    // would be null.
    EXPECT_TRUE(tool["inputSchema"]["properties"].is_object());
    EXPECT_TRUE(tool["inputSchema"]["required"].is_array());
    EXPECT_TRUE(is_known_tool(row.name));
  }
}

// Compares serialised text, where object keys appear in alphabetical order whatever the order in
// the code.
TEST(ToolTableTest, DescriptorsAreExact) {
  const json tools = tool_descriptors();
  EXPECT_EQ(*internal::compact_json(tools[0]),
            R"({"annotations":{"destructiveHint":false,"idempotentHint":true,"openWorldHint":false,"readOnlyHint":true},)"
            R"("description":"Every node kind that can be added: category, ports with their type (series = numbers, )"
            R"(condition = true/false), parameters with ranges, and the formula. Read this before building.",)"
            R"("inputSchema":{"additionalProperties":false,"properties":{},"required":[],"type":"object"},)"
            R"("name":"list_node_types","title":"List node types"})");
  // Ends without a comma, because the literal that follows it supplies one.
  const std::string environment =
      R"("environment":{"description":"Environment id, or its exact name when unique. Edits open it in a tab so )"
      R"(the owner sees them.","type":"string"})";
  // Index 5 is add_node. It covers a described text, an open object and, with x and y, numbers
  // without a description.
  EXPECT_EQ(*internal::compact_json(tools[5]["inputSchema"]),
            R"({"additionalProperties":false,"properties":{)" + environment +
                R"(,"kind":{"description":"A kind from list_node_types, for example official.rsi@1.","type":"string"},)"
                R"("params":{"additionalProperties":true,"description":"Parameter values by id.","type":"object"},)"
                R"("x":{"type":"number"},"y":{"type":"number"}},"required":["environment","kind"],"type":"object"})");
  // In set_params the same parameter name has no description, so only the type and the open-keys
  // flag remain.
  EXPECT_EQ(*internal::compact_json(tools[6]["inputSchema"]["properties"]["params"]),
            R"({"additionalProperties":true,"type":"object"})");
  EXPECT_EQ(*internal::compact_json(tools[12]["inputSchema"]["properties"]["interval"]),
            R"({"enum":["1m","5m","15m","30m","1h","4h","1d"],"type":"string"})");
  // The first 95 characters run through the space after "vision),", which is far enough to show
  // that the placeholder was replaced by the host.
  EXPECT_EQ(tools[12]["description"].get<std::string>().substr(0, 95),
            "Downloads spot candles for whole UTC days from Binance's public archive (data.binance.vision), ");
  // run_backtest and run_ablation share their property and required lists, so one schema check
  // below serves for both.
  EXPECT_EQ(tools[13]["inputSchema"], tools[14]["inputSchema"]);
  EXPECT_EQ(*internal::compact_json(tools[13]["inputSchema"]["required"]), R"(["environment","dataset"])");
  EXPECT_EQ(tools[13]["inputSchema"]["properties"]["holdout_pct"]["description"],
            "Share of the tradable candles, at the end, kept out as out-of-sample: 0 (off, default) or 10 to 50.");
  EXPECT_EQ(*internal::compact_json(tools[7]["inputSchema"]["required"]),
            R"(["environment","source","target","target_port"])");
}

// Covers wrong case, a trailing and a leading space, the empty string, and "run", which is a
// prefix of two real names.
TEST(ToolTableTest, NameCheckIsExact) {
  for (const std::string_view name : {"Run_ablation", "run_ablation ", " run_ablation", "", "RUN_ABLATION", "run"}) {
    EXPECT_FALSE(is_known_tool(name)) << name;
  }
}

}  // namespace
}  // namespace velmar::mcp
