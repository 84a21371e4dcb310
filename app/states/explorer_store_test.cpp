/*
 * Exercises the workspace store on a real directory: the tests create, rename, move, delete and
 * save through the store, then compare returned items, error texts and the bytes on disk. Opening
 * a second store on the same root is how they show that memory and file agree. The fixture's write
 * and read helpers go around the store, to plant hand-edited or damaged files and to see exactly
 * what was stored. Failures are provoked by real obstacles, such as a directory where a file
 * belongs, a symbolic link or a full disk. Two tests wrap the outcome of an open in ExplorerState
 * to check what its callers get when the store is closed or an operation throws.
 */
#include "app/states/explorer_store.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/states/explorer_state.hpp"
#include "support/random.hpp"
#include "support/testing/full_disk.hpp"

namespace velmar::app {
namespace {

namespace fs = std::filesystem;
using Kind = ExplorerError::Kind;

// Gives each test its own empty `data` directory; the workspace `root` inside it is named but not
// created, so a test can begin from a missing workspace.
class ExplorerStoreTest : public ::testing::Test {
 protected:
  // The process id separates test programs running at once and the counter separates tests within
  // one program. Removing the path first clears what an earlier process with the same id may have
  // left there.
  void SetUp() override {
    static int counter = 0;
    data = fs::temp_directory_path() / ("velmar-explorer-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(data);
    fs::create_directories(data);
    root = data / "workspace";
  }
  void TearDown() override { fs::remove_all(data); }

  // Uses EXPECT because the ASSERT macros need a function that returns void. The streamed error
  // text is evaluated only when the expectation fails, so error() is not called on a successful
  // open.
  Explorer open() {
    auto opened = Explorer::open(root);
    EXPECT_TRUE(opened) << opened.error().display();
    return std::move(*opened);
  }
  // Creates missing parent directories, so it works before the store has made `root`. The unnamed
  // stream closes at the end of its statement, so the bytes are in the file before the next store
  // call.
  void write(const fs::path& relative, std::string_view bytes) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << bytes;
  }
  // A file that is missing or cannot be opened reads as the empty string, so comparing against
  // expected text also fails when nothing was written.
  std::string read(const fs::path& relative) {
    std::ifstream in(root / relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string text_of(const ExplorerError& e) { return e.display(); }
  // Folds success of whatever value type into "ok", so that one string comparison covers both
  // acceptance and the exact error text.
  template <class T>
  static std::string outcome(const ExplorerResult<T>& r) {
    return r ? "ok" : r.error().display();
  }
  // The path is relative to the workspace, as read() and write() expect; direct filesystem checks
  // must put `root` in front.
  static fs::path env_file(const Item& item) { return WorkspaceFiles::environment_path(item.id); }

  fs::path data;
  fs::path root;
};

// Opening and listing must leave the disk alone; the directory and the index appear with the first
// create.
TEST_F(ExplorerStoreTest, FirstStartIsEmptyAndTheFirstCreateWritesTheIndex) {
  Explorer explorer = open();
  EXPECT_TRUE(explorer.explorer_list().empty());
  EXPECT_FALSE(fs::exists(root));
  const Item folder = explorer.explorer_create(std::nullopt, ItemKind::folder, "  Ideas\t").value();
  EXPECT_TRUE(support::is_lowercase_uuid(folder.id)) << folder.id;
  EXPECT_EQ(folder.name, "Ideas");
  // Compares whole bytes, which fixes the key order, the explicit null for a top-level parent and
  // the absence of spaces or a final newline.
  EXPECT_EQ(read("explorer.json"),
            R"({"formatVersion":1,"items":[{"id":")" + folder.id + R"(","parent":null,"kind":"folder","name":"Ideas"}]})");
  const Item env = explorer.explorer_create(folder.id, ItemKind::environment, "RSI").value();
  EXPECT_EQ(env.parent, folder.id);
  EXPECT_FALSE(fs::exists(root / env_file(env)));  // no graph file until the first save
  // A fresh store sees only what reached the disk, so equality here shows that both creates were
  // written, in creation order.
  EXPECT_EQ(open().explorer_list(), (std::vector<Item>{folder, env}));
  EXPECT_FALSE(fs::exists(root / "explorer.json.tmp"));
}

// The rows share four top-level items and check_item_name is const, so no row changes the outcome
// of another.
TEST_F(ExplorerStoreTest, NameRule) {
  Explorer explorer = open();
  const Item alpha = explorer.explorer_create(std::nullopt, ItemKind::folder, "Alpha").value();
  const Item other = explorer.explorer_create(std::nullopt, ItemKind::folder, "Other").value();
  ASSERT_TRUE(explorer.explorer_create(std::nullopt, ItemKind::environment, "\u039F\u0394\u039F\u03A3"));  // ΟΔΟΣ
  ASSERT_TRUE(explorer.explorer_create(std::nullopt, ItemKind::environment, "\u0130x"));                   // İx
  // One short of the limit of 120: adding "e" gives 120 and passes, while "ee" between blanks
  // still has 121 after trimming and is refused.
  std::string e119(119, 'e');
  std::string accents;
  for (int i = 0; i < 120; ++i) accents += "\u00E9";
  struct Case {
    std::string name;
    std::optional<std::string> parent;
    std::string expected;  // the stored name, or the error text
  };
  const std::string empty = "invalid name: it cannot be empty", too_long = "invalid name: it is too long",
                    not_allowed = "invalid name: it contains characters that are not allowed",
                    taken = "an item with that name already exists in this folder";
  // The rows fix the order of the checks: trim, length, control characters, then the clash with a
  // sibling. A tab or U+0085 at either end is trimmed away, but the same character between letters
  // is refused. The literal "a\x7F" "b" is split because a hex escape would otherwise take the
  // following b as another digit.
  const Case cases[] = {
      {"  Beta  ", std::nullopt, "Beta"},
      {"\t Beta \n", std::nullopt, "Beta"},
      {"\u00A0\u3000Beta\u2029\u0085", std::nullopt, "Beta"},
      {e119 + "e", std::nullopt, e119 + "e"},
      {accents, std::nullopt, accents},  // 120 scalar values, 240 bytes
      {"  " + e119 + "ee  ", std::nullopt, too_long},
      {e119 + "\x01" + "e", std::nullopt, too_long},  // length comes before control characters
      {"", std::nullopt, empty},
      {"     ", std::nullopt, empty},
      {"\u2003\u205F", std::nullopt, empty},
      {"a\tb", std::nullopt, not_allowed},
      {"a\x7F" "b", std::nullopt, not_allowed},
      {"a\u0085b", std::nullopt, not_allowed},
      {"a\u009Fb", std::nullopt, not_allowed},
      {"ALPHA", std::nullopt, taken},
      {" alpha ", std::nullopt, taken},
      {"alpha", other.id, "alpha"},                   // another folder
      {"\u03BF\u03B4\u03BF\u03C2", std::nullopt, taken},  // οδος: lowercase of ΟΔΟΣ with final sigma
      {"\u03BF\u03B4\u03BF\u03C3", std::nullopt, "\u03BF\u03B4\u03BF\u03C3"},  // οδοσ: no case folding
      {"i\u0307x", std::nullopt, taken},  // the full lowercase mapping of İ
      {"ix", std::nullopt, "ix"},
  };
  for (const Case& c : cases) {
    auto checked = explorer.check_item_name(c.name, c.parent);
    EXPECT_EQ(checked ? *checked : checked.error().display(), c.expected) << c.name;
  }
  // Leaving an item out lets it keep its own name in other letter case.
  EXPECT_EQ(explorer.check_item_name("ALPHA", std::nullopt, alpha.id), "ALPHA");
}

// Names are compared within one parent, across both kinds of item and without regard to letter
// case.
TEST_F(ExplorerStoreTest, CreateAndRename) {
  Explorer explorer = open();
  const Item folder = explorer.explorer_create(std::nullopt, ItemKind::folder, "Ideas").value();
  const Item env = explorer.explorer_create(folder.id, ItemKind::environment, "RSI").value();
  EXPECT_EQ(outcome(explorer.explorer_create(env.id, ItemKind::folder, "x")), "the destination is not a folder");
  EXPECT_EQ(outcome(explorer.explorer_create("nope", ItemKind::folder, "x")), "the item does not exist");
  // The folder "rsi" clashes with the environment "RSI", because the two kinds share one set of
  // names in a folder.
  EXPECT_EQ(outcome(explorer.explorer_create(folder.id, ItemKind::folder, "rsi")),
            "an item with that name already exists in this folder");
  EXPECT_EQ(outcome(explorer.explorer_create(std::nullopt, ItemKind::folder, "rsi")), "ok");  // top level

  // The trimmed "rsi" equals the item's own name in lowercase, so this passes only because the
  // renamed item is left out of the clash check.
  EXPECT_EQ(explorer.explorer_rename(env.id, " rsi ").value().name, "rsi");
  EXPECT_EQ(outcome(explorer.explorer_rename("nope", "x")), "the item does not exist");
  // The clash is with the top-level folder "rsi" created above, not with the environment inside
  // Ideas.
  EXPECT_EQ(outcome(explorer.explorer_rename(folder.id, "RSI")), "an item with that name already exists in this folder");
  EXPECT_EQ(outcome(explorer.explorer_rename(folder.id, "")), "invalid name: it cannot be empty");
  // Renaming to its own name answers the item unchanged and still writes the index.
  fs::remove(root / "explorer.json");
  EXPECT_EQ(explorer.explorer_rename(folder.id, "Ideas"), folder);
  // The index was deleted just before the rename. Had the rename skipped the write, this open
  // would find no index and list an empty workspace.
  EXPECT_EQ(open().explorer_list(), explorer.explorer_list());
  EXPECT_EQ(explorer.explorer_list()[1].name, "rsi");  // renamed in place
}

// The start is a chain, A holding B holding C holding the environment "b", beside a separate
// top-level environment "B".
TEST_F(ExplorerStoreTest, Move) {
  Explorer explorer = open();
  const Item a = explorer.explorer_create(std::nullopt, ItemKind::folder, "A").value();
  const Item b = explorer.explorer_create(a.id, ItemKind::folder, "B").value();
  const Item c = explorer.explorer_create(b.id, ItemKind::folder, "C").value();
  const Item env = explorer.explorer_create(c.id, ItemKind::environment, "b").value();
  // Serves only as an obstacle: it keeps folder B from moving to the top level.
  const Item top_b = explorer.explorer_create(std::nullopt, ItemKind::environment, "B").value();
  struct Case {
    std::string id;
    std::optional<std::string> parent;
    std::string expected;
  };
  // The destination's kind is looked at before the cycle: the environment lies below A, yet moving
  // A there answers that it is not a folder. An unknown destination and an unknown item share one
  // text.
  const Case refused[] = {
      {a.id, a.id, "a folder cannot be moved into itself"},
      {a.id, b.id, "a folder cannot be moved into itself"},
      {a.id, c.id, "a folder cannot be moved into itself"},
      {a.id, env.id, "the destination is not a folder"},
      {a.id, "nope", "the item does not exist"},
      // The destination is checked before the moved item.
      {"nope", env.id, "the destination is not a folder"},
      {"nope", a.id, "the item does not exist"},
      {"nope", std::nullopt, "the item does not exist"},
      {env.id, a.id, "an item with that name already exists in this folder"},  // A holds B
      {b.id, std::nullopt, "an item with that name already exists in this folder"},
  };
  for (const Case& m : refused)
    EXPECT_EQ(outcome(explorer.explorer_move(m.id, m.parent)), m.expected) << m.id << " -> " << m.parent.value_or("top");
  const std::vector<Item> unchanged = explorer.explorer_list();

  // Allowed here although A refused it: B holds only C at this point, so the name "b" is free.
  EXPECT_EQ(explorer.explorer_move(env.id, b.id).value().parent, b.id);
  EXPECT_EQ(explorer.explorer_move(c.id, std::nullopt).value().parent, std::nullopt);
  // Moving to the current parent must not count the item itself as a clash, and it is a success
  // rather than an error.
  EXPECT_EQ(outcome(explorer.explorer_move(c.id, std::nullopt)), "ok");  // where it already is
  EXPECT_EQ(outcome(explorer.explorer_move(a.id, c.id)), "ok");          // C is no longer below A
  // Positions follow creation: 0 is A, 2 is C and 3 is the environment. After the moves C is at
  // the top and holds A, which still holds B, which now holds the environment.
  std::vector<Item> expected = unchanged;
  expected[0].parent = c.id;
  expected[2].parent = std::nullopt;
  expected[3].parent = b.id;
  EXPECT_EQ(explorer.explorer_list(), expected);  // changed in place, in index order
  EXPECT_EQ(open().explorer_list(), expected);
}

// A name with outer blanks cannot come from explorer_create, which trims it, so the index is
// planted by hand. Its items also leave out the parent key, and the index still opens.
TEST_F(ExplorerStoreTest, MoveKeepsAStoredNameAsItIs) {
  const std::string a = "0d6c7d8e-1a2b-4c3d-8e4f-5a6b7c8d9e0f", b = "9f8e7d6c-5b4a-4321-9abc-def012345678";
  write("explorer.json", R"({"formatVersion":1,"items":[{"id":")" + a + R"(","kind":"folder","name":"F"},)" +
                             R"({"id":")" + b + R"(","kind":"environment","name":" spaced "}]})");
  Explorer explorer = open();
  // A move must carry the stored name over; storing a trimmed result of the name check would
  // silently rename the item.
  EXPECT_EQ(explorer.explorer_move(b, a).value().name, " spaced ");
}

// The subtree mixes a nested folder, a saved environment and one without a file, so the delete
// must also cope with a file that was never written.
TEST_F(ExplorerStoreTest, DeleteRemovesTheSubtreeAndItsFiles) {
  Explorer explorer = open();
  const Item keep = explorer.explorer_create(std::nullopt, ItemKind::environment, "Keep").value();
  const Item top = explorer.explorer_create(std::nullopt, ItemKind::folder, "Top").value();
  const Item inner = explorer.explorer_create(top.id, ItemKind::folder, "Inner").value();
  const Item saved = explorer.explorer_create(inner.id, ItemKind::environment, "Saved").value();
  const Item never = explorer.explorer_create(top.id, ItemKind::environment, "Never saved").value();
  // Created after the subtree, so that the survivors lie on both sides of the removed items and
  // their order can be checked.
  const Item after = explorer.explorer_create(std::nullopt, ItemKind::folder, "After").value();
  ASSERT_TRUE(explorer.environment_save(saved.id, strategy::GraphDocument{}));
  ASSERT_TRUE(explorer.environment_save(keep.id, strategy::GraphDocument{}));

  std::vector<std::string> expected{top.id, inner.id, saved.id, never.id};
  // The answer is sorted by id, not by creation or depth, so the expected ids are sorted as well.
  std::ranges::sort(expected);
  EXPECT_EQ(explorer.explorer_delete(top.id), expected);
  EXPECT_FALSE(fs::exists(root / env_file(saved)));
  EXPECT_TRUE(fs::exists(root / env_file(keep)));
  EXPECT_EQ(explorer.explorer_list(), (std::vector<Item>{keep, after}));
  EXPECT_EQ(open().explorer_list(), (std::vector<Item>{keep, after}));
  EXPECT_EQ(explorer.explorer_delete(keep.id), std::vector<std::string>{keep.id});
  EXPECT_EQ(outcome(explorer.explorer_delete(keep.id)), "the item does not exist");
}

// Each item names the other as its parent, a loop that a walk without a record of visited ids
// would follow forever. The items are written as arrays here, a form the index reader accepts
// besides objects.
TEST_F(ExplorerStoreTest, AHandEditedCycleEndsTheWalk) {
  const std::string a = "0d6c7d8e-1a2b-4c3d-8e4f-5a6b7c8d9e0f", b = "9f8e7d6c-5b4a-4321-9abc-def012345678";
  write("explorer.json", R"({"formatVersion":1,"items":[[")" + a + R"(",")" + b + R"(","folder","A"],)" + R"([")" + b +
                             R"(",")" + a + R"(","folder","B"]]})");
  Explorer explorer = open();
  // The walk from A reaches B and then A again, so the starting id is itself in the set.
  EXPECT_EQ(explorer.descendants(a), (std::set<std::string>{a, b}));
  EXPECT_EQ(outcome(explorer.explorer_move(a, b)), "a folder cannot be moved into itself");
  // The id starting with 0 sorts before the one starting with 9, and each is listed once despite
  // the loop.
  EXPECT_EQ(explorer.explorer_delete(a), (std::vector<std::string>{a, b}));
  EXPECT_TRUE(explorer.explorer_list().empty());
}

TEST_F(ExplorerStoreTest, EnvironmentDocuments) {
  Explorer explorer = open();
  const Item folder = explorer.explorer_create(std::nullopt, ItemKind::folder, "F").value();
  const Item env = explorer.explorer_create(folder.id, ItemKind::environment, "E").value();
  // Loading an environment that was never saved is no error, and the load must not create the
  // directory either.
  EXPECT_EQ(explorer.environment_load(env.id), strategy::GraphDocument{});
  EXPECT_FALSE(fs::exists(root / "environments"));
  EXPECT_EQ(outcome(explorer.environment_load(folder.id)), "the item is not an environment");
  EXPECT_EQ(outcome(explorer.environment_save(folder.id, {})), "the item is not an environment");
  EXPECT_EQ(outcome(explorer.environment_load("nope")), "the item does not exist");

  // A save refuses both an older and a newer version than 1, with the text that a load gives for a
  // file of a foreign format.
  for (std::uint32_t version : {0u, 2u})
    EXPECT_EQ(outcome(explorer.environment_save(env.id, strategy::GraphDocument{version, {}, {}, {}})),
              "the file uses format " + std::to_string(version) +
                  " and this version of VELMAR supports up to 1. Update VELMAR");
  // Two nodes share the id "n". The whole save is refused before anything reaches the disk, as the
  // missing file below shows.
  strategy::GraphDocument twice{1, {{"n", "k", 0, 0}, {"n", "k", 1, 1}}, {}, {}};
  EXPECT_EQ(outcome(explorer.environment_save(env.id, twice)), "invalid graph: duplicate node: n");
  EXPECT_FALSE(fs::exists(root / env_file(env)));

  // Saving does not judge meaning: an unknown node kind and an edge naming "nowhere" and "nothing"
  // are stored as they are. The parameters mix an integer and a floating-point number.
  strategy::GraphDocument graph{1,
                                {{"a", "unknown.kind@7", 10, 20.5, {{"period", 14}, {"alpha", 14.0}}}, {"b", "k", 0, 0, support::Json::object()}},
                                {{"e", "a", "nowhere", "b", "nothing"}},
                                {1.5, -2, 0.75}};
  ASSERT_TRUE(explorer.environment_save(env.id, graph));
  EXPECT_EQ(read(env_file(env)), graph.serialize());
  auto loaded = explorer.environment_load(env.id);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(*loaded, graph);
  EXPECT_FALSE(fs::exists(root / "environments" / (env.id + ".json.tmp")));

  // A damaged or newer file fails that environment's load only; a save replaces it.
  write(env_file(env), R"({"formatVersion":3,"nodes":[]})");
  EXPECT_EQ(outcome(explorer.environment_load(env.id)),
            "the file uses format 3 and this version of VELMAR supports up to 1. Update VELMAR");
  // Column 65 is the brace that closes the viewport, the point at which the missing `zoom` becomes
  // certain: 52 characters come before that object and it is 13 long.
  write(env_file(env), R"({"formatVersion":1,"nodes":[],"edges":[],"viewport":{"x":0,"y":0}})");
  EXPECT_EQ(outcome(explorer.environment_load(env.id)), "damaged file: missing field `zoom` at line 1 column 65");
  // The byte 0xff cannot occur in UTF-8, so the load fails as a disk error before the text is
  // judged as JSON.
  write(env_file(env), "{\"formatVersion\":1,\"nodes\":[],\"edges\":[],\"x\":\"\xff\"}");
  EXPECT_EQ(outcome(explorer.environment_load(env.id)), "disk error: the file is not valid UTF-8");
  ASSERT_TRUE(explorer.environment_save(env.id, graph));
  EXPECT_EQ(explorer.environment_load(env.id), graph);
  // The failed loads touched one environment's file; the index still holds the folder and the
  // environment.
  EXPECT_EQ(explorer.explorer_list().size(), 2u);
}

// First the index write fails, and memory must return to its former state; then the write succeeds
// but an environment file resists removal, and the items stay gone.
TEST_F(ExplorerStoreTest, AFailedIndexWriteLeavesMemoryAsTheFileIs) {
  Explorer explorer = open();
  const Item folder = explorer.explorer_create(std::nullopt, ItemKind::folder, "F").value();
  const Item env = explorer.explorer_create(folder.id, ItemKind::environment, "E").value();
  const Item last = explorer.explorer_create(std::nullopt, ItemKind::environment, "Last").value();
  ASSERT_TRUE(explorer.environment_save(env.id, {}));
  const std::vector<Item> before = explorer.explorer_list();
  const std::string file = read("explorer.json");
  fs::create_directory(root / "explorer.json.tmp");  // the temporary cannot be written

  // The text names explorer.json, although the obstacle is the directory at its temporary name.
  // The four calls below pass their own checks and fail at this write, so they share the text.
  const std::string disk = "disk error: explorer.json could not be written: Is a directory";
  EXPECT_EQ(outcome(explorer.explorer_create(std::nullopt, ItemKind::folder, "New")), disk);
  EXPECT_EQ(outcome(explorer.explorer_rename(folder.id, "Renamed")), disk);
  EXPECT_EQ(outcome(explorer.explorer_move(env.id, std::nullopt)), disk);
  EXPECT_EQ(outcome(explorer.explorer_delete(folder.id)), disk);
  EXPECT_EQ(explorer.explorer_list(), before);  // the delete put every item back in its place
  EXPECT_EQ(read("explorer.json"), file);
  EXPECT_TRUE(fs::exists(root / env_file(env)));  // no file is deleted before the index is saved

  // An environment file that cannot be removed: the index is saved without the removed items.
  fs::remove(root / "explorer.json.tmp");
  fs::remove(root / env_file(env));
  // A directory takes the place of the environment's file, so removing it as a file fails. Its
  // child keeps it from being removed as an empty directory.
  fs::create_directories(root / env_file(env) / "inside");
  // An error here does not mean that nothing happened: the folder and its environment have already
  // left the index, in memory and on disk.
  EXPECT_EQ(outcome(explorer.explorer_delete(folder.id)),
            "disk error: " + env_file(env).generic_string() + " could not be removed: Is a directory");
  EXPECT_EQ(explorer.explorer_list(), std::vector<Item>{last});
  EXPECT_EQ(open().explorer_list(), std::vector<Item>{last});
}

TEST_F(ExplorerStoreTest, AStoreThatCannotOpenAnswersItsTextToEveryCall) {
  struct Case {
    std::string index;
    std::string text;
  };
  // The version must be the integer 1: 2 is refused as newer, while 1.0 is a floating-point number
  // and counts as invalid, just like a missing key.
  const Case cases[] = {
      {R"({"formatVersion":2,"items":[]})",
       "the file uses format 2 and this version of VELMAR supports up to 1. Update VELMAR"},
      {R"({"formatVersion":1.0,"items":[]})", "damaged file: invalid or missing formatVersion"},
      {R"({"items":[]})", "damaged file: invalid or missing formatVersion"},
  };
  for (const Case& c : cases) {
    write("explorer.json", c.index);
    auto opened = Explorer::open(root);
    ASSERT_FALSE(opened);
    ExplorerState state(std::unexpected(opened.error().display()));
    EXPECT_EQ(state.call([](Explorer& e) { return ExplorerResult<std::vector<Item>>(e.explorer_list()); }).error(), c.text);
    // An open store would answer that "x" does not exist. Getting the opening error instead shows
    // that the operation was not run.
    EXPECT_EQ(state.call([](Explorer& e) { return e.environment_save("x", {}); }).error(), c.text);
    EXPECT_EQ(read("explorer.json"), c.index);  // never repaired or overwritten
  }
}

// A sound index outside the workspace, linked in as the index or as the workspace itself, is not read.
TEST_F(ExplorerStoreTest, ALinkedIndexOrWorkspaceKeepsTheStoreClosed) {
  // Lies beside the workspace but still inside `data`, so TearDown removes it too.
  const fs::path outside = data / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "explorer.json") << R"({"formatVersion":1,"items":[]})";
  fs::create_directories(root);
  fs::create_symlink(outside / "explorer.json", root / "explorer.json");
  EXPECT_EQ(Explorer::open(root).error().display(), "disk error: explorer.json is a symbolic link, which is not followed");
  // Removes the link itself and not its target, so the outside index is still there for the second
  // half, where the workspace directory is the link.
  fs::remove_all(root);
  fs::create_directory_symlink(outside, root);
  EXPECT_EQ(Explorer::open(root).error().display(), "disk error: workspace is a symbolic link, which is not followed");
}

// The first create runs while there is room, so the later failure belongs to writing the index and
// not to setting up the workspace.
TEST_F(ExplorerStoreTest, AFullDiskNamesTheFileThatCouldNotBeWritten) {
  const auto answer = support::testing::on_small_disk([](const fs::path& tmp) {
    auto explorer = Explorer::open(tmp / "workspace");
    if (!explorer || !explorer->explorer_create(std::nullopt, ItemKind::folder, "F")) return std::string("setup failed");
    support::testing::fill_disk(tmp);
    // A hundred letters stay within the limit of 120, so the name passes and the call gets as far
    // as the write.
    auto created = explorer->explorer_create(std::nullopt, ItemKind::folder, std::string(100, 'n'));
    return created ? std::string("created") : created.error().display();
  });
  if (!answer) GTEST_SKIP() << "no private mount namespace for a small disk";
  EXPECT_EQ(*answer, "disk error: explorer.json could not be written: No space left on device");
}

// The exception passes through call() to its caller and leaves the lock poisoned, since the
// operation may have stopped halfway through a change.
TEST_F(ExplorerStoreTest, AnOperationThatThrowsPoisonsTheLock) {
  ExplorerState state(open());
  auto list = [](Explorer& e) { return ExplorerResult<std::vector<Item>>(e.explorer_list()); };
  EXPECT_TRUE(state.call(list));
  EXPECT_THROW(state.call([](Explorer&) -> ExplorerResult<void> { throw std::runtime_error("boom"); }), std::runtime_error);
  // The same listing succeeded before the throw; from then on it answers this text instead of
  // reading the store.
  EXPECT_EQ(state.call(list).error(), "the explorer is in an invalid state");
}

}  // namespace
}  // namespace velmar::app
