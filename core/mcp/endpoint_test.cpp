/*
 * Exercises the endpoint functions against real temporary folders, sockets and files, without
 * mocks. Parsing is checked first on raw bytes, then reading on files whose size, version or token
 * length is just inside or outside the limits. Later tests write a record, read it back and look
 * at the folder around it: permissions, leftover temporaries and planted links. The last ones
 * cover the probe for another process, removal by token and the choice of folder from the
 * environment. Each test builds its own folders, so none depends on the order in which they run.
 */
#include "mcp/endpoint.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "mcp/internal/socket.hpp"
#include "mcp/test_support.hpp"
#include "mcp/texts.hpp"

namespace velmar::mcp {
namespace {

using testing::TempFolder;

// The shortest token read_endpoint accepts: the tests below expect 32 bytes to pass and 31 to
// fail.
const std::string token32(32, 'f');
// Ends in a digit of its own, so the removal test can change just the last character.
const std::string token64 = std::string(63, '0') + "7";

// The stream is a temporary, so it is flushed and closed at the end of its statement and the bytes
// are on disk before the caller reads them.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::filesystem::path file_in(const TempFolder& folder) { return folder.path() / "mcp" / "endpoint.json"; }

TEST(ParseEndpointTest, AcceptsTheFourKeysInAnyOrderAndRefusesEverythingElse) {
  const std::string good = R"({"formatVersion":1,"port":4242,"token":")" + token32 + R"(","pid":77})";
  // The end of a good record, without its opening brace, version and port; a row puts its own
  // start in front, so only that start can make it fail.
  const std::string tail = R"("token":")" + token32 + R"(","pid":77})";
  struct Row {
    std::string bytes;
    bool valid;
  };
  // The refused numbers sit next to the limits: 65536 is one more than a 16-bit port holds, and
  // 4294967296 is one more than a 32-bit version holds. 42.0 and 1e3 are whole in value but
  // written as floating-point numbers, which is enough to refuse them.
  const std::vector<Row> rows = {
      {good, true},
      {good + "\n", true},
      {" \t\r\n" + good + " \n ", true},
      {R"({"pid":77,"token":")" + token32 + R"(","port":4242,"formatVersion":1})", true},
      {R"({ "formatVersion" : 2 , "port" : 65535 , )" + tail, true},  // the version is judged by read_endpoint
      {good + good, false},
      {good + "x", false},
      {R"({"formatVersion":1,"port":4242,"extra":0,)" + tail, false},
      {R"({"formatVersion":1,"port":4242,"port":4242,)" + tail, false},
      {R"({"formatVersion":1,)" + tail, false},
      {R"({"formatVersion":1,"port":"4242",)" + tail, false},
      {R"({"formatVersion":1,"port":-1,)" + tail, false},
      {R"({"formatVersion":1,"port":42.0,)" + tail, false},
      {R"({"formatVersion":1,"port":65536,)" + tail, false},
      {R"({"formatVersion":4294967296,"port":1,)" + tail, false},
      {R"({"formatVersion":1,"port":1,"token":5,"pid":77})", false},
      {R"({"formatVersion":1,"port":1,"token":"x","pid":1e3})", false},
      {"[1,2,3,4]", false},
      {"\xEF\xBB\xBF" + good, false},
      {"", false},
  };
  for (const Row& row : rows) {
    const auto endpoint = parse_endpoint(row.bytes);
    EXPECT_EQ(endpoint.has_value(), row.valid) << row.bytes;
    // Asking for error() on a result that holds a value is undefined, so a bad row that was
    // wrongly accepted is reported by the check above and skipped here.
    if (!row.valid && !endpoint) {
      EXPECT_EQ(endpoint.error().message, endpoint_invalid.text) << row.bytes;
    }
  }
  EXPECT_EQ(parse_endpoint(good), (Endpoint{1, 4242, token32, 77}));
}

TEST(ReadEndpointTest, ChecksSizeVersionAndTokenLength) {
  // Port and pid stay fixed, so a row differs only in version and token. The dereference is sound
  // because these tokens are plain ASCII, and writing fails only for a token that is not UTF-8.
  const auto record = [](std::uint32_t version, const std::string& token) {
    return *endpoint_file_text(Endpoint{version, 9, token, 3});
  };
  const std::string valid = record(1, token32);
  struct Row {
    std::string name;
    std::string bytes;
    bool valid;
  };
  // Trailing spaces are legal after the record, so padding changes nothing but the size. The valid
  // record is 79 bytes long; 4017 spaces bring it to 4096, which is accepted, and one more makes
  // it 4097, which is refused.
  const std::vector<Row> rows = {
      {"4096 bytes", valid + std::string(4096 - valid.size(), ' '), true},
      {"4097 bytes", valid + std::string(4097 - valid.size(), ' '), false},
      {"format version 2", record(2, token32), false},
      {"token of 31 bytes", record(1, token32.substr(1)), false},
      {"token of 32 bytes", record(1, token32), true},
  };
  for (const Row& row : rows) {
    TempFolder folder;
    write_file(file_in(folder), row.bytes);
    const auto endpoint = read_endpoint(folder.path());
    EXPECT_EQ(endpoint.has_value(), row.valid) << row.name;
    if (!endpoint) {
      EXPECT_EQ(endpoint.error().message, endpoint_invalid.text) << row.name;
    }
  }
}

TEST(ReadEndpointTest, UnreadableFileMeansNotRunning) {
  TempFolder folder;
  std::filesystem::create_directories(file_in(folder));  // a folder where the file should be
  TempFolder fifo_folder;
  std::filesystem::create_directories(fifo_folder.path() / "mcp");
  // A plain blocking open of a FIFO without a writer would wait forever, so this case also shows
  // that the reader does not hang.
  ASSERT_EQ(::mkfifo(file_in(fifo_folder).c_str(), 0600), 0);
  for (const std::filesystem::path& path : {folder.path() / "missing", folder.path(), fifo_folder.path()}) {
    const auto endpoint = read_endpoint(path);
    ASSERT_FALSE(endpoint.has_value()) << path;
    // Code and text are both compared: a missing file, a folder and a FIFO must all look the same
    // to the caller.
    EXPECT_EQ(endpoint.error(), support::CodedError::make(not_running.code, not_running.text)) << path;
  }
}

TEST(WriteEndpointTest, WritesTheFileFormPrivatelyAndCreatesTheFolder) {
  TempFolder folder;
  const std::filesystem::path base = folder.path() / "not" / "yet";
  // The name carries the pid of the running test process, not the 4321 stored in the record.
  const std::filesystem::path temporary = base / "mcp" / ("endpoint." + std::to_string(::getpid()) + ".tmp");
  write_file(temporary, "left over");  // from an earlier failed write of this process
  const Endpoint endpoint{1, 5555, token64, 4321};
  ASSERT_TRUE(write_endpoint(base, endpoint).has_value());

  std::ifstream file(base / "mcp" / "endpoint.json", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(bytes, R"({"formatVersion":1,"port":5555,"token":")" + token64 + R"(","pid":4321})");
  EXPECT_FALSE(std::filesystem::exists(temporary));
  const auto permissions = std::filesystem::status(base / "mcp" / "endpoint.json").permissions();
  // An exact match, so a single permission bit for group or others fails the test.
  EXPECT_EQ(permissions, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(read_endpoint(base), endpoint);

  // The second write finds a file already in place and must replace it.
  ASSERT_TRUE(write_endpoint(base, Endpoint{1, 6666, token64, 4321}).has_value());
  EXPECT_EQ(read_endpoint(base)->port, 6666);
}

TEST(WriteEndpointTest, ReturnsTheSystemErrorWhenTheFolderCannotBeMade) {
  TempFolder folder;
  // A regular file stands where a parent folder is needed, so mcp/ cannot be created below it.
  write_file(folder.path() / "plain", "a file, not a folder");
  const auto written = write_endpoint(folder.path() / "plain", Endpoint{1, 1, token64, 1});
  ASSERT_FALSE(written.has_value());
  EXPECT_FALSE(written.error().message.empty());
}

// A link planted in the data folder is never followed: the token goes nowhere outside, and a
// linked endpoint file is not read.
TEST(WriteEndpointTest, LinksInTheDataFolderAreRefusedAndNothingOutsideIsWritten) {
  const Endpoint endpoint{1, 5555, token64, 4321};
  const std::string temporary = "endpoint." + std::to_string(::getpid()) + ".tmp";
  for (const std::string& planted : std::vector<std::string>{"mcp", "mcp/endpoint.json", "mcp/" + temporary}) {
    TempFolder folder, outside;
    write_file(outside.path() / "target", "outside");
    std::filesystem::create_directories(folder.path() / "mcp");
    const std::filesystem::path link = folder.path() / planted;
    // For "mcp" this removes the empty folder just made, so that the link can take its name; for
    // the other two names there is nothing to remove yet.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(planted == "mcp" ? outside.path() : outside.path() / "target", link);

    const auto written = write_endpoint(folder.path(), endpoint);
    std::ifstream file(outside.path() / "target", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "outside") << planted;
    // Would exist if the linked mcp folder had been followed, since the record would then land
    // directly in the outside folder.
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "endpoint.json")) << planted;
    if (planted == "mcp") {
      EXPECT_FALSE(written.has_value());
    } else {
      // A linked file or temporary is itself replaced or removed; what it pointed at is untouched.
      ASSERT_TRUE(written.has_value()) << planted;
      EXPECT_EQ(read_endpoint(folder.path()), endpoint) << planted;
    }
  }
  TempFolder folder, outside;
  // The linked file holds a well-formed record, so the refusal below can only come from the link
  // and not from the contents.
  write_file(outside.path() / "endpoint.json", R"({"formatVersion":1,"port":5555,"token":")" + token64 +
                                                   R"(","pid":4321})");
  std::filesystem::create_directories(folder.path() / "mcp");
  std::filesystem::create_symlink(outside.path() / "endpoint.json", file_in(folder));
  EXPECT_FALSE(read_endpoint(folder.path()).has_value());
}

TEST(AnotherInstanceServesTest, TrueOnlyForAnotherProcessWithALivePort) {
  // Nobody calls accept on this listener; the system completes connections into its backlog, which
  // is enough for the probe to succeed.
  auto listener = internal::listen_loopback();
  ASSERT_TRUE(listener.has_value());
  const std::uint16_t live = *internal::local_port(*listener);
  auto closed_listener = internal::listen_loopback();
  // The port must be read while the socket is open; closing it afterwards leaves a number on which
  // nothing listens.
  const std::uint16_t closed = *internal::local_port(*closed_listener);
  closed_listener->close();
  const auto self = static_cast<std::uint32_t>(::getpid());

  struct Row {
    std::uint16_t port;
    std::uint32_t pid;
    bool serves;
  };
  // A live port under our own pid does not count as another instance. self + 1 only has to differ
  // from this process; it need not belong to a running one.
  for (const Row& row : {Row{live, self + 1, true}, Row{live, self, false}, Row{closed, self + 1, false}}) {
    TempFolder folder;
    ASSERT_TRUE(write_endpoint(folder.path(), Endpoint{1, row.port, token64, row.pid}).has_value());
    EXPECT_EQ(another_instance_serves(folder.path()), row.serves) << row.port << " " << row.pid;
  }
  TempFolder empty;
  EXPECT_FALSE(another_instance_serves(empty.path()));
}

TEST(RemoveEndpointTest, RemovesOnlyAFileWithTheSameToken) {
  TempFolder folder;
  ASSERT_TRUE(write_endpoint(folder.path(), Endpoint{1, 1, token64, 1}).has_value());
  // One wrong final digit and a 63-digit prefix are both near misses, and neither may delete the
  // file.
  std::string last_digit_differs = token64;
  last_digit_differs.back() = '8';
  remove_endpoint_if_ours(folder.path(), last_digit_differs);
  remove_endpoint_if_ours(folder.path(), token64.substr(0, 63));
  EXPECT_TRUE(std::filesystem::exists(file_in(folder)));
  remove_endpoint_if_ours(folder.path(), token64);
  EXPECT_FALSE(std::filesystem::exists(file_in(folder)));
  remove_endpoint_if_ours(folder.path(), token64);  // no file: nothing happens

  write_file(file_in(folder), "{}");
  remove_endpoint_if_ours(folder.path(), token64);
  EXPECT_TRUE(std::filesystem::exists(file_in(folder)));  // an invalid file stays
}

TEST(EndpointDirTest, PrefersTheMcpFolderThenTheDataHome) {
  struct Row {
    Environment environment;
    std::optional<std::filesystem::path> folder;
  };
  // The members are VELMAR_MCP_DIR, XDG_DATA_HOME and HOME, in that order. A relative
  // VELMAR_MCP_DIR is kept as it is, while the relative XDG_DATA_HOME "data" is passed over in
  // favour of HOME.
  const std::vector<Row> rows = {
      {{"/x/mcp", "/data", "/home/u"}, "/x/mcp"},
      {{"relative/dir", std::nullopt, std::nullopt}, "relative/dir"},
      {{"", "/data", "/home/u"}, "/data/com.velmar.ide"},
      {{std::nullopt, "/data", "/home/u"}, "/data/com.velmar.ide"},
      {{std::nullopt, "data", "/home/u"}, "/home/u/.local/share/com.velmar.ide"},
      {{std::nullopt, std::nullopt, "/home/u"}, "/home/u/.local/share/com.velmar.ide"},
      {{std::nullopt, "", ""}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Row& row : rows) {
    const auto folder = endpoint_dir(row.environment);
    EXPECT_EQ(folder ? std::optional(*folder) : std::nullopt, row.folder);
  }
  // app_data_dir ignores VELMAR_MCP_DIR, which only endpoint_dir takes into account.
  EXPECT_EQ(app_data_dir({"/x/mcp", std::nullopt, "/home/u"}), "/home/u/.local/share/com.velmar.ide");
}

}  // namespace
}  // namespace velmar::mcp
