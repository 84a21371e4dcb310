#include "app/application.hpp"

#include <gtest/gtest.h>

#include "app/states/ai_cutoff_state.hpp"
#include "app/states/datasets_state.hpp"
#include "app/states/explorer_state.hpp"
#include "app/states/mcp_state.hpp"
#include "app/states/public_data_client.hpp"
#include "app/states/updater_state.hpp"

namespace velmar::app {
namespace {

// The explorer's workspace folder, or the failure text it keeps.
std::expected<std::filesystem::path, std::string> workspace_of(const Application& app) {
  return app.states().find<ExplorerState>()->call(
      [](Explorer& e) { return ExplorerResult<std::filesystem::path>(e.files().root()); });
}

TEST(Application, SetupRegistersEveryStateUnderTheDataFolder) {
  Application app(AppHandle{AppPaths{"/data/com.velmar.ide", "/downloads"}, {}}, 1);
  EXPECT_NE(app.states().find<UpdaterState>(), nullptr);  // before setup
  EXPECT_EQ(app.states().find<ExplorerState>(), nullptr);
  app.setup();
  EXPECT_EQ(workspace_of(app).value(), "/data/com.velmar.ide/workspace");
  EXPECT_EQ(app.states().find<DatasetsState>()->folder.value(), "/data/com.velmar.ide/datasets");
  EXPECT_EQ(app.states().find<McpState>()->endpoint_dir().value(), "/data/com.velmar.ide");
  EXPECT_EQ(app.states().find<AiCutoffState>()->file.value(), "/data/com.velmar.ide/ai-cutoff.json");
  EXPECT_EQ(app.states().find<PublicDataClient>()->client.value()->folder(), "/data/com.velmar.ide/world-data");
}

TEST(Application, AMissingDataFolderStaysInsideEachStateAsItsText) {
  Application app(AppHandle{AppPaths{std::unexpected("HOME is not set"), std::unexpected("HOME is not set")}, {}}, 1);
  app.setup();
  EXPECT_EQ(workspace_of(app).error(), "the data folder was not found: HOME is not set");
  EXPECT_EQ(app.states().find<DatasetsState>()->folder.error(), "HOME is not set");
  EXPECT_EQ(app.states().find<McpState>()->endpoint_dir().error(), "HOME is not set");
  EXPECT_EQ(app.states().find<AiCutoffState>()->file.error(), "HOME is not set");
  EXPECT_EQ(app.states().find<AiCutoffState>()->get().error(),
            "The AI data cutoff could not be located (HOME is not set), so AI runs are stopped.");
  EXPECT_EQ(app.states().find<PublicDataClient>()->client.error(), "HOME is not set");
}

}  // namespace
}  // namespace velmar::app
