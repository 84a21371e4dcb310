/*
 * Runs a table of page calls through one application and compares each settlement with the exact
 * text that the page gets. The rows share that application, so their order matters: listener ids
 * count up from one granted listen to the next. Command names are matched byte for byte, which is
 * why a capital letter or a trailing space is enough for "not found".
 */
#include "app/page_calls.hpp"

#include <gtest/gtest.h>

#include "app/testing/running_app.hpp"

namespace velmar::app {
namespace {

using testing::answered;
using testing::rejected;
using testing::RunningApp;

TEST(PageCalls, OnlyOurOwnPageCallsCommandsAndOnlyListenAndUnlistenOfTheShell) {
  struct Case {
    std::string_view name;
    std::string args;
    Origin origin;
    Settlement expected;
  };
  // The two granted listens are answered 1 and 2. A listen refused for its arguments uses up no
  // id, because the event check returns before the counter is raised. An unlisten is answered null
  // without a look at its eventId. For a remote page the origin is judged before the name, so even
  // update_pending, which answers a local page, gets the ACL text.
  const Case cases[] = {
      {"update_pending", "{}", Origin::local, answered("false")},
      {"plugin:event|listen", R"({"event":"updater://available","handler":1})", Origin::local, answered("1")},
      {"plugin:event|listen", R"({"event":"mcp://request","handler":2})", Origin::local, answered("2")},
      {"plugin:event|unlisten", R"({"event":"updater://available","eventId":1})", Origin::local, answered("null")},
      {"plugin:event|listen", "{}", Origin::local,
       rejected("invalid args `event` for command `plugin:event|listen`: an event name is required")},
      // Read within the depth limit of every call body, never built 60,000 levels deep.
      {"plugin:event|listen", R"({"event":"x","handler":)" + std::string(60000, '[') + std::string(60000, ']') + "}",
       Origin::local, rejected("invalid args `event` for command `plugin:event|listen`: an event name is required")},
      {"plugin:event|emit", R"({"event":"x"})", Origin::local,
       rejected("Command plugin:event|emit not allowed by ACL")},
      {"plugin:updater|check", "{}", Origin::local, rejected("Command plugin:updater|check not allowed by ACL")},
      {"plugin:window|set_title", "{}", Origin::local, rejected("Command plugin:window|set_title not allowed by ACL")},
      {"plugin:nothing|here", "{}", Origin::local, rejected("Command plugin:nothing|here not allowed by ACL")},
      {"Catalog_get", "{}", Origin::local, rejected("Command Catalog_get not found")},
      {"catalog_get ", "{}", Origin::local, rejected("Command catalog_get  not found")},
      // A name from a URL may be any bytes; those that are not UTF-8 are answered as U+FFFD.
      {"\xFF", "{}", Origin::local, rejected("Command \uFFFD not found")},
      {"plugin:\xFF", "{}", Origin::local, rejected("Command plugin:\uFFFD not allowed by ACL")},
      {"caf\xC3", "{}", Origin::remote, rejected("Command caf\uFFFD not allowed by ACL")},
      // A page of another origin can call nothing at all.
      {"update_pending", "{}", Origin::remote, rejected("Command update_pending not allowed by ACL")},
      {"plugin:event|listen", R"({"event":"x"})", Origin::remote,
       rejected("Command plugin:event|listen not allowed by ACL")},
  };
  RunningApp app;
  // The name is added to the failure text because the loop gives each row the same source line.
  for (const auto& c : cases) EXPECT_EQ(app.call_page(c.name, c.args, c.origin), c.expected) << c.name;
}

}  // namespace
}  // namespace velmar::app
