/*
 * Checks signature verification against two independent sources: signatures made in memory by
 * TestSigner, and the minisign command-line tool where it is installed. The tool is tried in both
 * directions, so a misreading of the format shared by TestSigner and MinisignKey would still show.
 * MinisignKey takes the base64 of whole files while the tool uses the files themselves, so the
 * tool tests encode what they read and decode what they write.
 */
#include "app/updater/minisign.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/updater/testing/test_signer.hpp"

namespace velmar::app::updater {
namespace {

using testing::SignOptions;
using testing::TestSigner;

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

MinisignKey key_of(const TestSigner& signer) {
  auto key = MinisignKey::from_base64(signer.public_key());
  EXPECT_TRUE(key) << key.error();
  return *key;
}

TEST(Minisign, AcceptsPlainAndPrehashedSignaturesOfTheExactBytes) {
  TestSigner signer;
  const MinisignKey key = key_of(signer);
  for (bool prehashed : {true, false}) {
    const std::string sig = signer.sign("the package", {.prehashed = prehashed});
    EXPECT_TRUE(key.verify(bytes_of("the package"), sig)) << prehashed;
    // Only the last letter differs and the length is the same, so the refusal must come from the
    // content.
    auto tampered = key.verify(bytes_of("the packagf"), sig);
    ASSERT_FALSE(tampered) << prehashed;
    EXPECT_EQ(tampered.error().message, "The update signature does not match the package.");
  }
}

TEST(Minisign, RefusesAChangedTrustedCommentAnotherKeyAndMalformedText) {
  TestSigner signer, other;
  const MinisignKey key = key_of(signer);
  struct Case {
    std::string signature;
    std::string_view message;
  };
  // In the first case the signature over "p" is good and only the global one covers another
  // comment, so it reaches the last check. In the fourth, the four lines are present but the
  // fields are far too short: a real signature line decodes to 74 bytes (2 + 8 + 64).
  const Case cases[] = {
      {signer.sign("p", {.trusted_comment_signed = "timestamp:0"}), "The trusted comment of the update signature does not match."},
      {other.sign("p"), "The update was signed with another key."},
      {"not base64!", "The update signature is not base64."},
      {testing::base64("untrusted comment: x\nRUQ=\ntrusted comment: t\nAAAA\n"), "The update signature is not a minisign signature."},
      {testing::base64("just text"), "The update signature is not a minisign signature."},
  };
  // The code is the same for all refusals, so the message is what tells which check refused.
  for (const Case& c : cases) {
    auto verified = key.verify(bytes_of("p"), c.signature);
    ASSERT_FALSE(verified) << c.message;
    EXPECT_EQ(verified.error().code, "update_signature");
    EXPECT_EQ(verified.error().message, c.message);
  }
  for (std::string_view bad_key : {"", "%%%", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKUldRPQo="})
    EXPECT_FALSE(MinisignKey::from_base64(bad_key)) << bad_key;
}

// The format is checked against Debian's minisign in both directions.
class MinisignTool : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from here with dir_ still empty, which is how TearDown knows there is
  // nothing to remove. mkdtemp fills in the X's in place, so the path has to be a writable string.
  void SetUp() override {
    if (std::system("minisign -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "minisign is not installed";
    std::string dir_template = (std::filesystem::temp_directory_path() / "velmar-minisign-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir_template.data()), nullptr);
    dir_ = dir_template;
    write("package", "installer bytes\n");
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Commands run inside dir_, so tests can use bare file names. The text passes through the shell,
  // so an argument with spaces needs its own quotes; 0 means success.
  int run(const std::string& args) { return std::system(("cd '" + dir_.string() + "' && minisign " + args + " >/dev/null 2>&1").c_str()); }
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // later command reads it.
  void write(const std::string& name, std::string_view text) { std::ofstream(dir_ / name, std::ios::binary) << text; }
  std::string read(const std::string& name) {
    std::ostringstream out;
    out << std::ifstream(dir_ / name, std::ios::binary).rdbuf();
    return out.str();
  }

  std::filesystem::path dir_;
};

TEST_F(MinisignTool, ItsSignaturesVerifyHere) {
  // -W makes a key without a password; otherwise the tool would prompt for one.
  ASSERT_EQ(run("-G -W -p key.pub -s key.sec"), 0);
  ASSERT_EQ(run("-S -s key.sec -m package -t 'release 0.17.0'"), 0);
  // -l asks for the signature without prehashing, and -x keeps it from replacing package.minisig.
  ASSERT_EQ(run("-S -l -s key.sec -m package -x legacy.minisig"), 0);
  auto key = MinisignKey::from_base64(testing::base64(read("key.pub")));
  ASSERT_TRUE(key) << key.error();
  for (std::string name : {"package.minisig", "legacy.minisig"}) {
    EXPECT_TRUE(key->verify(bytes_of("installer bytes\n"), testing::base64(read(name)))) << name;
    EXPECT_FALSE(key->verify(bytes_of("installer bytes!"), testing::base64(read(name)))) << name;
  }
}

TEST_F(MinisignTool, TheTestSignersSignaturesVerifyThere) {
  TestSigner signer;
  // Decoded data is never longer than its base64, so b64.size() is room enough; n then gives the
  // real length.
  auto decoded = [](const std::string& b64) {
    auto bytes = std::vector<unsigned char>(b64.size());
    std::size_t n = 0;
    sodium_base642bin(bytes.data(), bytes.size(), b64.data(), b64.size(), nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL);
    return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  };
  write("key.pub", decoded(signer.public_key()));
  for (bool prehashed : {true, false}) {
    // -V looks for package.minisig beside the package by default, and SetUp wrote the package with
    // these same bytes.
    write("package.minisig", decoded(signer.sign("installer bytes\n", {.prehashed = prehashed})));
    EXPECT_EQ(run("-V -p key.pub -m package"), 0) << prehashed;
  }
}

}  // namespace
}  // namespace velmar::app::updater
