/*
 * Builds whole Application objects on chosen folders and looks at the states that setup() leaves
 * in the registry. The first two tests cover a known and an unknown data folder. The last works on
 * real files in the temporary folder, since the removal of export leftovers can only be seen on
 * disk.
 */
#include "app/application.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/report_files.hpp"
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
  // The constructor registers this state itself, while the explorer's has to wait for setup().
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
  // Both folders are errors here. setup() must still register each state, because the checks below
  // dereference what find returns.
  Application app(AppHandle{AppPaths{std::unexpected("HOME is not set"), std::unexpected("HOME is not set")}, {}}, 1);
  app.setup();
  EXPECT_EQ(workspace_of(app).error(), "the data folder was not found: HOME is not set");
  EXPECT_EQ(app.states().find<DatasetsState>()->folder.error(), "HOME is not set");
  EXPECT_EQ(app.states().find<McpState>()->endpoint_dir().error(), "HOME is not set");
  EXPECT_EQ(app.states().find<AiCutoffState>()->file.error(), "HOME is not set");
  // An unknown location is an error and not an absent cutoff. An AI run returns this text before
  // it opens a dataset.
  EXPECT_EQ(app.states().find<AiCutoffState>()->get().error(),
            "The AI data cutoff could not be located (HOME is not set), so AI runs are stopped.");
  EXPECT_EQ(app.states().find<PublicDataClient>()->client.error(), "HOME is not set");
}

TEST(Application, SetupRemovesTheTemporariesOfInterruptedExports) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const std::filesystem::path base = std::filesystem::temp_directory_path() / ("velmar-setup-" + std::to_string(::getpid()));
  const std::filesystem::path reports = base / "downloads" / std::string(reports_folder_name);
  std::filesystem::create_directories(reports);
  // The name is a dot, the report's file name, a unique part and .tmp. The finished q1.html beside
  // it shows that the clean-up leaves real reports alone.
  const std::string leftover = ".q1.html.3f0c1b9e-7a2d-4c41-9e8f-0b6a5d4c3b2a.tmp";
  // The unnamed stream closes at the end of the statement, so the file is complete before setup()
  // looks at the folder.
  std::ofstream(reports / leftover) << "interrupted";
  std::ofstream(reports / "q1.html") << "kept";
  Application app(AppHandle{AppPaths{base / "data", base / "downloads"}, {}}, 1);
  app.setup();
  EXPECT_FALSE(std::filesystem::exists(reports / leftover));
  EXPECT_TRUE(std::filesystem::exists(reports / "q1.html"));
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace velmar::app
