// The explorer and environment commands through the dispatcher, on a temporary data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/states/explorer_state.hpp"
#include "app/testing/running_app.hpp"

namespace velmar::app {
namespace {

using testing::answered;
using testing::rejected;
using testing::RunningApp;

// The value of a JSON text answer.
nlohmann::json value_of(const Settlement& s) {
  // A function that returns a value cannot use ASSERT, so a refusal is recorded with its text and
  // parsing is still tried.
  EXPECT_TRUE(s.ok) << s.json;
  return nlohmann::json::parse(s.json);
}

// Braced pairs whose first element is a string become a JSON object, so `args({{"id", env_id}})`
// gives an object with one key.
std::string args(const nlohmann::json& value) { return value.dump(); }

TEST(ExplorerCommands, TheTreeThroughItsCommands) {
  RunningApp app;
  // Shows that the data folder starts without items, which the exact list further down relies on.
  EXPECT_EQ(app.call_page("explorer_list", "{}"), answered("[]"));
  const auto folder = app.call_page("explorer_create", R"({"kind":"folder","name":"  Ideas "})");
  const std::string folder_id = value_of(folder)["id"];
  // Compared as text, so the key order counts as well. The name comes back trimmed, and the parent
  // left out of the call is answered as null.
  EXPECT_EQ(folder.json, R"({"id":")" + folder_id + R"(","parent":null,"kind":"folder","name":"Ideas"})");
  const std::string env_id = value_of(app.call_page(
      "explorer_create", args({{"parent", folder_id}, {"kind", "environment"}, {"name", "RSI"}})))["id"];
  // Sends the null parent explicitly, where the first folder left the key out; both must give a
  // top-level item.
  const std::string top_id =
      value_of(app.call_page("explorer_create", R"({"parent":null,"kind":"environment","name":"Top"})"))["id"];

  struct Case {
    std::string name;
    std::string args;
    Settlement expected;
  };
  // The rows run in order on one tree, and later rows need the changes of earlier ones. The
  // environment is renamed to "rsi", moved to the top level by leaving out the parent, then moved
  // back, and the list shows that final state. The second delete of the top item is refused
  // because the first one removed it. The row with parent 7, a wrong kind and no name has three
  // faults, and only the first argument's is answered.
  const Case cases[] = {
      {"explorer_create", R"({"parent":"nope","kind":"folder","name":"A"})", rejected("the item does not exist")},
      {"explorer_create", args({{"parent", env_id}, {"kind", "folder"}, {"name", "A"}}),
       rejected("the destination is not a folder")},
      {"explorer_create", R"({"kind":"Folder","name":"A"})",
       rejected("invalid args `kind` for command `explorer_create`: unknown variant `Folder`, expected `folder` or "
                "`environment`")},
      {"explorer_create", R"({"parent":7,"kind":"Folder"})",
       rejected("invalid args `parent` for command `explorer_create`: invalid type: integer `7`, expected a string")},
      {"explorer_create", R"({"kind":"folder"})",
       rejected("invalid args `name` for command `explorer_create`: command explorer_create missing required key name")},
      {"explorer_rename", args({{"id", env_id}, {"name", "rsi"}}),
       answered(R"({"id":")" + env_id + R"(","parent":")" + folder_id + R"(","kind":"environment","name":"rsi"})")},
      {"explorer_rename", args({{"id", top_id}, {"name", "a\tb"}}),
       rejected("invalid name: it contains characters that are not allowed")},
      {"explorer_move", args({{"id", env_id}}),
       answered(R"({"id":")" + env_id + R"(","parent":null,"kind":"environment","name":"rsi"})")},
      {"explorer_move", args({{"id", folder_id}, {"parent", folder_id}}), rejected("a folder cannot be moved into itself")},
      {"explorer_move", args({{"id", env_id}, {"parent", folder_id}}),
       answered(R"({"id":")" + env_id + R"(","parent":")" + folder_id + R"(","kind":"environment","name":"rsi"})")},
      {"explorer_list", "{}",
       answered(R"([{"id":")" + folder_id + R"(","parent":null,"kind":"folder","name":"Ideas"},{"id":")" + env_id +
                R"(","parent":")" + folder_id + R"(","kind":"environment","name":"rsi"},{"id":")" + top_id +
                R"(","parent":null,"kind":"environment","name":"Top"}])")},
      {"explorer_delete", args({{"id", top_id}}), answered(R"([")" + top_id + R"("])")},
      {"explorer_delete", args({{"id", top_id}}), rejected("the item does not exist")},
      {"explorer_delete", "{}",
       rejected("invalid args `id` for command `explorer_delete`: command explorer_delete missing required key id")},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the printed name and arguments tell
  // which row failed.
  for (const Case& c : cases) EXPECT_EQ(app.call_page(c.name, c.args), c.expected) << c.name << ' ' << c.args;
}

TEST(ExplorerCommands, EnvironmentsSaveAndLoadTheirGraphs) {
  RunningApp app;
  const std::string folder_id = value_of(app.call_page("explorer_create", R"({"kind":"folder","name":"F"})"))["id"];
  const std::string env_id = value_of(app.call_page("explorer_create", R"({"kind":"environment","name":"E"})"))["id"];
  // What an environment answers before its first save: a complete graph with its default viewport,
  // not an error or null.
  const std::string empty = R"({"formatVersion":1,"nodes":[],"edges":[],"viewport":{"x":0.0,"y":0.0,"zoom":1.0}})";
  // The text form that loading answers. Parameter keys are sorted, coordinates are written as
  // decimals, while `alpha` stays 14.0 and `period` stays the integer 14. The node of kind
  // `gone.kind@3` and its edge must survive the round trip too.
  const std::string graph =
      R"({"formatVersion":1,"nodes":[{"id":"a","kind":"official.rsi@1","x":10.0,"y":-2.5,)"
      R"("params":{"__appearance":{"tag":"t"},"alpha":14.0,"period":14}},{"id":"b","kind":"gone.kind@3","x":0.0,)"
      R"("y":0.0,"params":{}}],"edges":[{"id":"e","source":"a","sourcePort":"value","target":"b","targetPort":"x"}],)"
      R"("viewport":{"x":0.5,"y":0.0,"zoom":0.0001}})";
  // The same graph written by position instead of by key. It differs on purpose where loading must
  // normalise: whole-number coordinates, parameters in another order, and a second node without
  // its parameters, which loads as an empty object.
  const std::string as_array = R"([1,[["a","official.rsi@1",10,-2.5,{"period":14,"alpha":14.0,"__appearance":{"tag":"t"}}],)"
                               R"(["b","gone.kind@3",0,0]],[["e","a","value","b","x"]],[0.5,0,0.0001]])";
  // Joins the graph as raw text. Passing it through `args` would parse it and write it again,
  // which sorts object keys before the command sees them.
  const auto save = [&](const std::string& id, const std::string& g) {
    return app.call_page("environment_save", R"({"id":")" + id + R"(","graph":)" + g + "}");
  };
  struct Case {
    std::string name;
    std::string args;
    Settlement expected;
  };
  // Each save in this table is refused, and the closing load shows that none of them changed the
  // stored graph. The refusals come from two stages: a wrong type, a missing field or a missing
  // key fails while decoding and names the argument, while format 2 and the viewport with zoom -0
  // decode well and are refused later with the bare message.
  const Case cases[] = {
      {"environment_load", args({{"id", env_id}}), answered(empty)},
      {"environment_load", args({{"id", folder_id}}), rejected("the item is not an environment")},
      {"environment_load", R"({"id":"nope"})", rejected("the item does not exist")},
      {"environment_save", args({{"id", env_id}, {"graph", {{"formatVersion", 1}, {"nodes", 1}}}}),
       rejected("invalid args `graph` for command `environment_save`: invalid type: integer `1`, expected a sequence")},
      {"environment_save", args({{"id", env_id}, {"graph", {{"formatVersion", 1}, {"edges", nlohmann::json::array()}}}}),
       rejected("invalid args `graph` for command `environment_save`: missing field `nodes`")},
      {"environment_save", args({{"id", env_id}}),
       rejected("invalid args `graph` for command `environment_save`: command environment_save missing required key graph")},
      {"environment_save", R"({"id":")" + env_id + R"(","graph":{"formatVersion":2,"nodes":[],"edges":[]}})",
       rejected("the file uses format 2 and this version of VELMAR supports up to 1. Update VELMAR")},
      {"environment_save", R"({"id":")" + env_id + R"(","graph":[1,[],[],[0,0,-0]]})", rejected("invalid graph: invalid viewport")},
      {"environment_load", args({{"id", env_id}}), answered(empty)},
  };
  for (const Case& c : cases) EXPECT_EQ(app.call_page(c.name, c.args), c.expected) << c.name << ' ' << c.args;

  // The positional form is saved first and must load as the keyed text. Saving that text and
  // loading it again must then change nothing.
  EXPECT_EQ(save(env_id, as_array), answered("null"));
  EXPECT_EQ(app.call_page("environment_load", args({{"id", env_id}})), answered(graph));
  EXPECT_EQ(save(env_id, graph), answered("null"));
  EXPECT_EQ(app.call_page("environment_load", args({{"id", env_id}})), answered(graph));
}

TEST(ExplorerCommands, AFailedStartIsAnsweredByEveryCommand) {
  RunningApp app;
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto data = std::filesystem::temp_directory_path() / ("velmar-explorer-start-" + std::to_string(::getpid()));
  std::filesystem::create_directories(data / "workspace");
  // The temporary stream closes at the end of this statement, so the bytes are on disk before a
  // state reads them.
  std::ofstream(data / "workspace" / "explorer.json") << R"({"formatVersion":2,"items":[]})";
  const std::string newer = "the file uses format 2 and this version of VELMAR supports up to 1. Update VELMAR";
  struct Start {
    FolderOrError data_dir;
    std::string text;
  };
  // One start finds a file in a newer format, the other has no data folder at all. The second text
  // gains a prefix that says what was being looked for.
  const Start starts[] = {{data, newer}, {std::unexpected("HOME is not set"), "the data folder was not found: HOME is not set"}};
  for (const Start& start : starts) {
    // Each start gets its own registry and dispatcher; only the runtime and the outbox are
    // borrowed from the running app.
    StateRegistry states;
    const AppHandle handle{AppPaths{start.data_dir, std::unexpected("unknown path")}, {}};
    // Creating the state does not throw or stop on a failed start. The failure stays with the
    // state and answers the calls below.
    states.put(ExplorerState::create(handle));
    Dispatcher dispatcher(app.app().runtime(), CallEnv{states, handle, app.app().outbox()});
    // These arguments all decode, so a refusal can only come from the state. The id "x" exists
    // nowhere, yet the start failure must be answered instead of "the item does not exist". The
    // graph here leaves out its viewport, which is accepted.
    const std::pair<std::string_view, std::string> calls[] = {
        {"explorer_list", "{}"},
        {"explorer_create", R"({"kind":"folder","name":"A"})"},
        {"explorer_rename", R"({"id":"x","name":"A"})"},
        {"explorer_move", R"({"id":"x"})"},
        {"explorer_delete", R"({"id":"x"})"},
        {"environment_load", R"({"id":"x"})"},
        {"environment_save", R"({"id":"x","graph":[1,[],[]]})"},
    };
    for (const auto& [name, call_args] : calls)
      EXPECT_EQ(app.dispatch(dispatcher, name, call_args), rejected(start.text)) << name;
  }
  std::string kept;
  std::getline(std::ifstream(data / "workspace" / "explorer.json"), kept);
  EXPECT_EQ(kept, R"({"formatVersion":2,"items":[]})");  // never overwritten
  std::filesystem::remove_all(data);
}

// Links planted in the workspace folder, each pointing to a file outside it: the temporaries are
// replaced and the stored files refused, never followed, and the outside file keeps its bytes.
TEST(ExplorerCommands, LinksPlantedInTheWorkspaceAreNeverFollowed) {
  RunningApp app;
  namespace fs = std::filesystem;
  // value() throws if the app has no data folder, which ends the test before it plants anything.
  const fs::path workspace = app.app().call_env().app.paths.data_dir.value() / "workspace";
  const fs::path outside = workspace.parent_path() / "outside.txt";
  // Made by hand so that the links can be in place before the app's first write.
  fs::create_directories(workspace / "environments");
  std::ofstream(outside) << "outside";
  const auto outside_kept = [&] {
    std::string text;
    std::getline(std::ifstream(outside), text);
    return text == "outside";
  };
  // Creating an item writes the list through this temporary name. If the link were followed, the
  // new list would land in outside.txt.
  fs::create_symlink(outside, workspace / "explorer.json.tmp");
  const std::string env_id = value_of(app.call_page("explorer_create", R"({"kind":"environment","name":"E"})"))["id"];
  EXPECT_TRUE(outside_kept());
  // symlink_status looks at the entry itself. A plain is_regular_file on the path would follow a
  // link and accept one that points to a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(workspace / "explorer.json")));

  const fs::path graph_file = workspace / "environments" / (env_id + ".json");
  // The same trap for a graph's own temporary, set before its first save.
  fs::create_symlink(outside, graph_file.string() + ".tmp");
  const std::string graph = R"({"id":")" + env_id + R"(","graph":[1,[],[]]})";
  EXPECT_EQ(app.call_page("environment_save", graph), answered("null"));
  EXPECT_TRUE(outside_kept());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(graph_file)));

  // The name must be free again, since create_symlink fails on an existing entry.
  fs::remove(graph_file);
  // Now the stored file itself is the link, so there is no write to replace it: the load must
  // refuse rather than answer the outside bytes.
  fs::create_symlink(outside, graph_file);
  EXPECT_EQ(app.call_page("environment_load", args({{"id", env_id}})),
            rejected("disk error: " + env_id + ".json is a symbolic link, which is not followed"));

  fs::remove_all(workspace / "environments");
  // Here the link is the folder, pointing at the data folder above. Each file name in it would
  // look ordinary, so checking the last part of the path alone would miss it.
  fs::create_directory_symlink(workspace.parent_path(), workspace / "environments");
  EXPECT_EQ(app.call_page("environment_save", graph),
            rejected("disk error: environments/" + env_id +
                     ".json could not be written: environments is a symbolic link, which is not followed"));
  EXPECT_TRUE(outside_kept());
  // This is where the graph would have been written had the folder link been followed.
  EXPECT_FALSE(fs::exists(workspace.parent_path() / (env_id + ".json")));
}

}  // namespace
}  // namespace velmar::app
