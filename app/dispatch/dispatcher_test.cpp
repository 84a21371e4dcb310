/*
 * Drives the dispatcher inside a RunningApp, a fresh one for each test, and compares what the
 * reply receives with the expected settlement. Some tests use the real command table to pin names,
 * thread classes, argument refusals and a few answers; others build a small table whose bodies
 * wait, throw or send progress. Calls usually go through a helper that hands back the settlement,
 * or nullopt when the name is no command. Where the order of events matters, the test dispatches
 * from a block on the main thread and waits on a promise that the last reply fulfils.
 */
#include "app/dispatch/dispatcher.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>

#include "app/testing/running_app.hpp"
#include "app/thread_kind.hpp"

namespace velmar::app {
namespace {

using testing::answered;
using testing::rejected;
using testing::RunningApp;
using enum ThreadClass;

// Written out by hand rather than derived from command_table(), so moving a command to another
// thread class fails here until this map is changed too.
const std::map<std::string_view, ThreadClass> expected_classes = {
    {"update_pending", inline_body},
    {"dismiss_update", main},
    {"install_update", main},
    {"download_update", task},
    {"catalog_get", inline_body},
    {"market_symbols", inline_body},
    {"environment_load", task},
    {"environment_save", task},
    {"explorer_list", task},
    {"explorer_create", task},
    {"explorer_rename", task},
    {"explorer_move", task},
    {"explorer_delete", task},
    {"strategy_calculate", pool},
    {"strategy_validate_connection", pool},
    {"dataset_list", pool},
    {"dataset_closes", pool},
    {"dataset_import", pool},
    {"dataset_download_binance", pool},
    {"strategy_run_csv", pool},
    {"strategy_backtest_csv", pool},
    {"strategy_ablation_csv", pool},
    {"strategy_signals_csv", pool},
    {"strategy_run_load", pool},
    {"strategy_trade_replay", pool},
    {"report_export", pool},
    {"report_reveal", main},
    {"market_pairs", inline_body},
    {"market_chart", pool},
    {"market_tickers", pool},
    {"market_older_candles", pool},
    {"market_heikin_ashi", pool},
    {"market_export_candles", pool},
    {"market_indicators", pool},
    {"world_data", pool},
    {"mql5_translate", pool},
    {"mcp_status", main},
    {"mcp_set_enabled", main},
    {"mcp_reply", inline_body},
    {"ai_cutoff_get", main},
    {"ai_cutoff_set", main},
    {"strategy_ai_run", pool},
};

// A row that answers where its decoding and its body ran: ["task","pool"].
std::function<Result<BoundBody>(const Args&)> thread_probe() {
  return [](const Args&) -> Result<BoundBody> {
    // Read while binding, outside the body. Inside the returned BoundBody it would name the body's
    // thread twice, and a pool row could not show that its decoding ran on a task worker.
    auto decoded_on = current_thread_kind();
    return BoundBody([decoded_on] {
      // Two strings in braces become a JSON array, not an object, which gives the ["task","pool"]
      // form compared below.
      return answer_json({thread_kind_name(decoded_on), thread_kind_name(current_thread_kind())});
    });
  };
}

TEST(Dispatcher, EveryCommandRunsInItsThreadClass) {
  std::map<ThreadClass, int> counts;
  for (const auto& [name, runs] : expected_classes) ++counts[runs];
  // The totals add up to the 42 commands: 7 + 5 + 8 + 22. A new command has to be entered both in
  // the map and here.
  EXPECT_EQ(counts, (std::map<ThreadClass, int>{{main, 7}, {inline_body, 5}, {task, 8}, {pool, 22}}));

  RunningApp app;
  auto table = command_table();
  // Equal sizes, together with the lookup of each row below, catch a command present on one side
  // only. If a duplicated row hid a missing one, the dispatch loop at the end would get nullopt
  // for the missing name.
  ASSERT_EQ(table.size(), expected_classes.size());
  for (auto& row : table) {
    ASSERT_TRUE(expected_classes.contains(row.name)) << row.name;
    EXPECT_EQ(row.runs, expected_classes.at(row.name)) << row.name;
    // Only the binding is replaced; name and thread class stay as the real table has them. No real
    // decoder or body runs, so "{}" is enough even for commands with required keys, and nothing is
    // saved, downloaded or deleted.
    row.bind = thread_probe();
  }
  Dispatcher dispatcher(app.app().runtime(), app.app().call_env(), std::move(table));
  // The main and inline_body classes both decode and run within dispatch() on the calling thread,
  // so they look alike here. A pool call changes threads once, between decoding and body; a task
  // call stays on its worker.
  const std::map<ThreadClass, std::string> where = {{main, R"(["main","main"])"},
                                                    {inline_body, R"(["main","main"])"},
                                                    {task, R"(["task","task"])"},
                                                    {pool, R"(["task","pool"])"}};
  for (const auto& [name, runs] : expected_classes)
    EXPECT_EQ(app.dispatch(dispatcher, name, "{}"), answered(where.at(runs))) << name;
}

TEST(Dispatcher, MatchesNamesWholeAndExactly) {
  RunningApp app;
  Dispatcher dispatcher(app.app().runtime(), app.app().call_env());
  // The lookup picks candidates by length and then compares the whole name. "CATALOG_GET" has the
  // length of a real command and fails on the comparison; the empty name has no command of its
  // length at all.
  for (std::string_view name : {"Catalog_get", "catalog_get ", " catalog_get", "catalog", "catalog_gets", "",
                                "strategy_validate_connection_", "CATALOG_GET"})
    EXPECT_EQ(app.dispatch(dispatcher, name, "{}"), std::nullopt) << '"' << name << '"';
  // 300 characters exceed the limit of 64, so find() must return before it uses the length as an
  // index into an array that has only slots 0 to 64.
  EXPECT_EQ(app.dispatch(dispatcher, std::string(300, 'a'), "{}"), std::nullopt);
  // A real name still resolves in the same dispatcher. Only the first 19 characters are compared,
  // so the rest of the symbol list may change without touching this test.
  EXPECT_EQ(app.dispatch(dispatcher, "market_symbols", "{}")->json.substr(0, 19), R"([{"assetClass":"Cry)");
}

TEST(Dispatcher, CalculatesANodeOnSampleData) {
  RunningApp app;
  Dispatcher dispatcher(app.app().runtime(), app.app().call_env());
  // The smallest useful graph: one price series node, `p`, with no edges and empty params.
  const std::string graph = R"({"formatVersion":1,"nodes":[{"id":"p","kind":"official.price_series@1","x":0,"y":0,)"
                            R"("params":{}}],"edges":[],"viewport":{"x":0,"y":0,"zoom":1}})";
  const auto answer = app.dispatch(dispatcher, "strategy_calculate", R"({"graph":)" + graph + R"(,"nodeId":"p"})");
  ASSERT_TRUE(answer && answer->ok) << answer->json;
  EXPECT_TRUE(answer->json.starts_with(R"({"alignment":{"market":{)")) << answer->json;
  // The graph is the same and only the node id differs. `q` is a proper string but names no node
  // in the graph, and the refusal carries that id.
  EXPECT_EQ(app.dispatch(dispatcher, "strategy_calculate", R"({"graph":)" + graph + R"(,"nodeId":"q"})"),
            rejected("missing_reference: q"));
}

TEST(Dispatcher, ChecksAProposedConnection) {
  RunningApp app;
  Dispatcher dispatcher(app.app().runtime(), app.app().call_env());
  const std::string graph =
      R"({"formatVersion":1,"nodes":[{"id":"p","kind":"official.price_series@1","x":0,"y":0,"params":{}},)"
      R"({"id":"e","kind":"official.ema@1","x":0,"y":0,"params":{}}],"edges":[],"viewport":{"x":0,"y":0,"zoom":1}})";
  // The edge is spliced in as raw JSON, without quotes, so a case can pass an edge that lacks
  // fields.
  const auto propose = [&](std::string_view edge) {
    return app.dispatch(dispatcher, "strategy_validate_connection",
                        R"({"graph":)" + graph + R"(,"edge":)" + std::string(edge) + "}");
  };
  const auto accepted = propose(R"({"id":"c","source":"p","sourcePort":"value","target":"e","targetPort":"series"})");
  ASSERT_TRUE(accepted && accepted->ok) << accepted->json;
  // An accepted connection has nothing to report: success is the JSON null, and a refusal arrives
  // as a rejection, never as an answer with an error inside.
  EXPECT_EQ(accepted->json, "null");
  // Differs from the accepted edge in `targetPort` alone, so nothing else can be the cause of the
  // refusal.
  const auto unknown_port = propose(R"({"id":"c","source":"p","sourcePort":"value","target":"e","targetPort":"nope"})");
  ASSERT_TRUE(unknown_port && !unknown_port->ok);
  // A rejection's json is a quoted JSON string, hence the opening quote in the prefix. The wording
  // after the code is left open.
  EXPECT_TRUE(unknown_port->json.starts_with(R"("unknown_port: )")) << unknown_port->json;
  // An object, but with no field beyond `id`. The refusal names the argument `edge` and then the
  // first field found missing, `source`.
  const auto not_an_edge = propose(R"({"id":"c"})");
  ASSERT_TRUE(not_an_edge && !not_an_edge->ok);
  EXPECT_EQ(not_an_edge->json,
            R"("invalid args `edge` for command `strategy_validate_connection`: missing field `source`")");
}

// Each case ends in a rejection, and its text tells how far the call came: "invalid args" means
// that decoding refused it, while other texts come from the body and prove that the arguments were
// accepted.
TEST(Dispatcher, DecodesArgumentsInOrderWithTheShellTexts) {
  struct Case {
    std::string_view name;
    std::string args;
    std::string rejection;
  };
  // Left open after a comma so that each case adds `entryBar` and the closing brace. The values
  // here all decode, nulls included, as the last replay case shows by reaching the body.
  const std::string replay_head = R"({"graph":null,"world":null,"datasetId":"d","exitBar":2,"exitReason":"stop",)";
  const std::string indicators_head = R"({"openTimes":[1],"closes":[1.5],"intervalSeconds":60,"requests":[],)";
  // Numbers sit at the limits: 4294967296 is 2^32, one past u32; 9223372036854775808 is 2^63, one
  // past i64; 18446744073709551615 is 2^64 - 1 and still fits u64. 1e3 is refused although whole,
  // because it is read as floating point. For depth, the outer object is level 1 and the first '['
  // stands at column 19, so the 128th, at column 146, opens level 129. In the accepted case the
  // outer object, the graph and 126 arrays make exactly 128.
  const Case cases[] = {
      {"world_data", "{}",
       "invalid args `refresh` for command `world_data`: command world_data missing required key refresh"},
      {"world_data", "[true]",
       "invalid args `refresh` for command `world_data`: command world_data missing required key refresh"},
      // A text that is not JSON says so at the first key it lacks.
      {"world_data", "not json",
       "invalid args `refresh` for command `world_data`: the call's arguments are not valid JSON (syntax error while "
       "parsing value - invalid literal; last read: 'no' at line 1 column 2)"},
      {"world_data", "{\"refresh\":\"\xff\"}",
       "invalid args `refresh` for command `world_data`: the call's arguments are not valid JSON (invalid unicode code "
       "point at line 1 column 13)"},
      {"world_data", R"({"refresh":"\ud800"})",
       "invalid args `refresh` for command `world_data`: the call's arguments are not valid JSON (syntax error while "
       "parsing value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last read: "
       "'\"\\ud800\"' at line 1 column 19)"},
      {"world_data", R"({"refresh":1e309})",
       "invalid args `refresh` for command `world_data`: the call's arguments are not valid JSON (number overflow "
       "parsing '1e309' at line 1 column 16)"},
      // Reading stops at the 129th level, before anything deeper is built; 128 levels reach the body.
      {"environment_save", R"({"id":"e","graph":)" + std::string(60'000, '[') + std::string(60'000, ']') + "}",
       "invalid args `id` for command `environment_save`: the call's arguments are nested more than 128 levels deep "
       "(at line 1 column 146)"},
      {"environment_save",
       R"({"id":"e","graph":{"formatVersion":1,"nodes":[],"edges":[],"viewport":{"x":0,"y":0,"zoom":1},"deep":)" +
           std::string(126, '[') + std::string(126, ']') + "}}",
       "the item does not exist"},
      {"world_data", R"({"refresh":"yes"})",
       "invalid args `refresh` for command `world_data`: invalid type: string \"yes\", expected a boolean"},
      {"strategy_trade_replay", replay_head + R"("entryBar":3.5})",
       "invalid args `entryBar` for command `strategy_trade_replay`: invalid type: floating point `3.5`, expected u64"},
      {"strategy_trade_replay", replay_head + R"("entryBar":-1})",
       "invalid args `entryBar` for command `strategy_trade_replay`: invalid value: integer `-1`, expected u64"},
      {"strategy_trade_replay", replay_head + R"("entryBar":1e3})",
       "invalid args `entryBar` for command `strategy_trade_replay`: invalid type: floating point `1000.0`, expected u64"},
      {"market_indicators", indicators_head + R"("quote":null})",
       "invalid args `quote` for command `market_indicators`: invalid type: null, expected a string"},
      {"market_indicators", R"({"openTimes":[1],"closes":[1],"intervalSeconds":4294967296,"quote":"USDT","requests":[]})",
       "invalid args `intervalSeconds` for command `market_indicators`: invalid value: integer `4294967296`, expected u32"},
      {"market_indicators", R"({"openTimes":[1.5],"closes":[1],"intervalSeconds":1,"quote":"USDT","requests":[]})",
       "invalid args `openTimes` for command `market_indicators`: invalid type: floating point `1.5`, expected i64"},
      {"market_older_candles", R"({"symbol":"BTCUSDT","interval":"1h","before":9223372036854775808})",
       "invalid args `before` for command `market_older_candles`: invalid value: integer `9223372036854775808`, expected i64"},
      {"market_tickers", R"({"symbols":"BTCUSDT"})",
       "invalid args `symbols` for command `market_tickers`: invalid type: string \"BTCUSDT\", expected a sequence"},
      {"market_heikin_ashi", R"({"candles":[1]})",
       "invalid args `candles` for command `market_heikin_ashi`: invalid type: integer `1`, expected struct LiveCandle"},
      // The first bad argument is the one reported.
      {"strategy_backtest_csv", R"({"graph":5,"datasetId":7})",
       "invalid args `graph` for command `strategy_backtest_csv`: invalid type: integer `5`, expected struct GraphDocument"},
      {"mql5_translate", R"({"source":"x","point":"0.1"})",
       "invalid args `point` for command `mql5_translate`: invalid type: string \"0.1\", expected f64"},
      {"mcp_reply", R"({"id":1,"ok":true})",
       "invalid args `value` for command `mcp_reply`: command mcp_reply missing required key value"},
      {"download_update", R"({"onProgress":5})",
       "invalid args `onProgress` for command `download_update`: invalid type: integer `5`, expected a progress channel"},
      // Well-formed calls reach the body; optional keys may be missing or null, unknown keys are ignored.
      {"explorer_create", R"({"kind":"folder","name":" "})", "invalid name: it cannot be empty"},
      {"explorer_create", R"({"parent":null,"kind":"folder","name":" ","extra":1})",
       "invalid name: it cannot be empty"},
      {"mql5_translate", R"({"source":" ","point":null})", "There is no code to read."},
      {"strategy_trade_replay", replay_head + R"("entryBar":18446744073709551615})",
       "dataset_id: Invalid dataset identifier."},
      {"download_update", R"({"onProgress":{"channel":3}})", "There is no update available."},
  };
  RunningApp app;
  // The expected text is given bare; rejected() turns it into the settlement to compare with. Name
  // and arguments are printed because one loop serves all cases.
  for (const auto& c : cases) EXPECT_EQ(app.call_page(c.name, c.args), rejected(c.rejection)) << c.name << ' ' << c.args;
}

TEST(Dispatcher, InlineBodiesAnswer) {
  RunningApp app;
  EXPECT_EQ(app.call_page("update_pending", "{}"), answered("false"));
  // A null `value` counts as present. Leaving the key out is refused, as the `mcp_reply` case in
  // the table above shows.
  EXPECT_EQ(app.call_page("mcp_reply", R"({"id":7,"ok":true,"value":null})"), answered("null"));
  EXPECT_EQ(app.call_page("mcp_reply", R"({"id":7,"ok":false,"value":{"x":1}})"), answered("null"));
}

TEST(Dispatcher, PoolCallsOverlapAndAnswerInTheOrderTheyFinish) {
  RunningApp app;
  std::atomic<int> answers = 0;
  // The first call finishes only once the second, made after it, has been answered.
  std::vector<Command> table{
      command("first", pool, [&] {
        // Waits at most 1000 times 5 ms, about 5 seconds. If the pool ran one call at a time,
        // `second` could not be answered meanwhile; the loop would then end and answer "alone", so
        // the test fails on the order instead of hanging.
        for (int i = 0; i < 1000 && answers == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return answer_json(answers == 1 ? "after second" : "alone");
      }),
      command("second", pool, [] { return answer_json("second"); }),
  };
  Dispatcher dispatcher(app.app().runtime(), app.app().call_env(), std::move(table));
  std::vector<std::string> order;  // replies run on the main thread, one at a time
  std::promise<void> both;
  // The text is stored before the counter goes up, so by the time `first` sees 1, the answer of
  // `second` is already in the list. The promise is set on the second reply only, since it can be
  // set just once.
  auto reply = [&](Settlement s) {
    order.push_back(s.json);
    if (++answers == 2) both.set_value();
  };
  // dispatch() belongs on the main thread. Both calls are made from one block, with the one that
  // has to wait going first.
  app.on_main([&] {
    dispatcher.dispatch("first", "{}", reply);
    dispatcher.dispatch("second", "{}", reply);
  });
  // Ten seconds outlast the roughly five that `first` may wait, so a pool without overlap shows up
  // as a wrong order and not as a timeout.
  ASSERT_EQ(both.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<std::string>{R"("second")", R"("after second")"}));
}

TEST(Dispatcher, ThrowingBodiesBecomeRejectionsAndLaterCallsWork) {
  RunningApp app;
  // The return type has to be spelled out: a lambda that only throws would be deduced as void and
  // could not serve as a body returning Answer.
  auto boom = []() -> Answer { throw std::runtime_error("kaboom"); };
  // One row for each way to fail: a throwing body on the main thread, on a task worker and on the
  // pool, a throwing decoder, and an answer that cannot be written as JSON. `boom_decode` is built
  // as a bare Command because command() supplies a bind of its own.
  std::vector<Command> table{
      command("boom_main", main, boom),
      command("boom_task", task, boom),
      command("boom_pool", pool, boom),
      Command{"boom_decode", task, [](const Args&) -> Result<BoundBody> { throw std::logic_error("bad decode"); }},
      command("fine", pool, [] { return answer_json(42); }),
      command("unwritable", task, [] { return answer_json(std::string("\xff")); }),
  };
  Dispatcher dispatcher(app.app().runtime(), app.app().call_env(), std::move(table));
  for (std::string_view name : {"boom_main", "boom_task", "boom_pool"})
    EXPECT_EQ(app.dispatch(dispatcher, name, "{}"), rejected("command " + std::string(name) + " failed: kaboom"));
  EXPECT_EQ(app.dispatch(dispatcher, "boom_decode", "{}"), rejected("command boom_decode failed: bad decode"));
  // There is no "command ... failed" prefix here: answer_json() catches the writer's exception
  // itself and returns its text as the rejection, so nothing reaches the dispatcher's own handler.
  EXPECT_EQ(app.dispatch(dispatcher, "unwritable", "{}"),
            rejected("[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFF"));
  // Same dispatcher, after all the failures above; repeated calls show that the pool still takes
  // work and that replies still arrive.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(app.dispatch(dispatcher, "fine", "{}"), answered("42"));
}

// Records what reaches the page, in order.
class RecordingHost final : public Host {
 public:
  // Accepts channel messages only: std::get throws for any other kind of page message. The channel
  // id is not recorded, just the payload.
  void deliver(const PageMessage& message) override {
    std::lock_guard lock(mutex);
    seen.push_back(std::get<ChannelMessage>(message).payload);
  }
  // The window functions give fixed answers, as this test looks at deliveries alone.
  [[nodiscard]] bool has_window(std::string_view) const override { return true; }
  bool restore(std::string_view) override { return true; }
  bool show(std::string_view) override { return true; }
  bool focus(std::string_view) override { return true; }
  void run() override {}
  void quit() override {}

  std::mutex mutex;
  std::vector<std::string> seen;
};

TEST(Dispatcher, ChannelMessagesAndTheAnswerReachThePageInTheOrderSent) {
  RunningApp app;
  RecordingHost host;
  // The host must be attached before the call is made, so that the first progress message already
  // finds it.
  app.app().outbox().attach(&host);
  std::vector<Command> table{command(
      "progress", pool,
      [](ProgressChannel channel) {
        // The payload is JSON text, so the plain digits "1", "2" and "3" are complete messages.
        for (int i = 1; i <= 3; ++i) channel.send(std::to_string(i));
        return answer_null();
      },
      channel{"onProgress"})};
  Dispatcher dispatcher(app.app().runtime(), app.app().call_env(), std::move(table));
  std::promise<void> done;
  app.on_main([&] {
    // The channel spec turns {"channel":9} into the ProgressChannel that the body receives by
    // value.
    dispatcher.dispatch("progress", R"({"onProgress":{"channel":9}})", [&](Settlement s) {
      std::lock_guard lock(host.mutex);
      // The answer goes into the same list as the channel messages, under the host's lock, so one
      // comparison covers their relative order. The prefix tells it from a payload.
      host.seen.push_back("answer " + s.json);
      // Set last, when the answer is already in the list the test will read.
      done.set_value();
    });
  });
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  app.on_main([] {});  // everything posted before the answer has run
  EXPECT_EQ(host.seen, (std::vector<std::string>{"1", "2", "3", "answer null"}));
  // The host is declared after the app and so is destroyed first; detaching it here keeps the
  // outbox from holding a pointer to a dead object while the app shuts down.
  app.app().outbox().attach(nullptr);
}

}  // namespace
}  // namespace velmar::app
