/*
 * Checks key parsing, the signature check and the assembly of the snapshot, using small documents
 * signed by a test collector. The fixture holds one body with its matching signature; a test
 * alters one of the two and compares the resulting text, where "verified" stands for success.
 * Bodies meant to fail at a later stage are signed afresh, so that the signature check lets them
 * through.
 */
#include "public_data/snapshot_signature.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "public_data/testing/snapshot_fixture.hpp"
#include "support/digest.hpp"
#include "test_collector.hpp"

namespace velmar::public_data {
namespace {

using testing::kNow;
using testing::small_document;

constexpr std::string_view kSource = "VELMAR World data (data.example), official sources, signed by VELMAR's collector";

class SnapshotSignature : public ::testing::Test {
 protected:
  std::expected<WorldSnapshot, std::string> verify(std::string_view body, std::string_view signature) const {
    return verify_snapshot(body, signature, collector.public_key(), kSource, kNow);
  }
  std::string error_of(std::string_view body, std::string_view signature) const {
    auto v = verify(body, signature);
    return v ? "verified" : v.error();
  }

  // The signature is made from the collector and the body, so both must be declared before it.
  fakes::TestCollector collector;
  // Indented by two, so its bytes differ from the compact dump() of the same document used further
  // down.
  std::string body = small_document().dump(2);
  std::string signature = collector.sign(body);
};

TEST(CollectorKey, ExactlySixtyFourHexDigits) {
  // All three inputs are valid hexadecimal of even length, so only the number of digits decides.
  EXPECT_TRUE(collector_key_from_hex(std::string(64, 'a')));
  EXPECT_FALSE(collector_key_from_hex(std::string(62, 'a')));
  EXPECT_FALSE(collector_key_from_hex(std::string(66, 'a')));
}

TEST_F(SnapshotSignature, AVerifiedBodyBecomesTheSnapshotWithItsDigestAndFigures) {
  auto snapshot = verify(body, signature);
  ASSERT_TRUE(snapshot) << snapshot.error();
  EXPECT_EQ(snapshot->sha256, support::sha256_hex(body));
  EXPECT_EQ(snapshot->source, kSource);
  EXPECT_EQ(snapshot->bytes, body.size());
  EXPECT_EQ(snapshot->fetched_at, kNow);
  EXPECT_EQ(snapshot->next_check_at, 0);
  EXPECT_EQ(snapshot->generated_at, kNow - 60'000);
  ASSERT_EQ(snapshot->series.size(), 1u);
  // The fixture's points are 4.25 and 4.5, all exact in binary, so the difference can be compared
  // without a tolerance. The unit starts with "Percent", which sets in_points.
  EXPECT_EQ(snapshot->series[0].figures.change, 0.25);
  EXPECT_TRUE(snapshot->series[0].figures.in_points);
  EXPECT_EQ(snapshot->series[0].unit, "Percent a year, par yield");
  EXPECT_EQ(snapshot->series[0].points.size(), 2u);
  EXPECT_EQ(snapshot->events.size(), 1u);

  const std::string compact = small_document().dump();
  auto other = verify(compact, collector.sign(compact));
  ASSERT_TRUE(other);
  EXPECT_NE(other->sha256, snapshot->sha256) << "white space alone changes the identity";
}

TEST_F(SnapshotSignature, SignatureTexts) {
  std::string upper = signature;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string inner_space = signature;
  // Splits the signature in the middle, where trimming the ends cannot reach.
  inner_space.insert(64, " ");
  const std::string malformed(kMalformedSignature);
  struct Case {
    std::string name, text, expected;
  };
  // 126 and 130 digits decode to 63 and 65 bytes and so test the length alone, while 127 cannot
  // form whole bytes.
  const Case cases[] = {
      {"as signed", signature, "verified"},
      {"blanks around", " \t" + signature + "\t  ", "verified"},
      {"Unicode white space around", "\xE3\x80\x80" + signature + "\xC2\xA0", "verified"},
      {"upper case", upper, "verified"},
      {"a blank inside", inner_space, malformed},
      {"126 digits", signature.substr(0, 126), malformed},
      {"127 digits", signature.substr(0, 127), malformed},
      {"130 digits", signature + "00", malformed},
      {"not hexadecimal", "x" + signature.substr(1), malformed},
      {"empty", "", malformed},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(body, c.text), c.expected) << c.name;
}

TEST_F(SnapshotSignature, AnyChangedByteOfBodyOrSignatureFails) {
  const std::string wrong(kWrongSignature);
  // First, middle and last byte, to show that the signature covers the whole body. Flipping the
  // lowest bit always yields a different byte.
  for (std::size_t at : {std::size_t{0}, body.size() / 2, body.size() - 1}) {
    std::string changed = body;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_EQ(error_of(changed, signature), wrong) << "body byte " << at;
  }
  EXPECT_EQ(error_of(body + "\n", signature), wrong) << "a line ending more";
  EXPECT_EQ(error_of(small_document().dump(), signature), wrong) << "the same document written otherwise";
  // Digits 0 and 63 are the ends of the signature's first 32 bytes, and 127 is its very last
  // digit. The replacement is again a hexadecimal digit, so the text stays well formed and has to
  // fail as wrong, not as malformed.
  for (std::size_t at : {std::size_t{0}, std::size_t{63}, std::size_t{127}}) {
    std::string changed = signature;
    changed[at] = changed[at] == '0' ? '1' : '0';
    EXPECT_EQ(error_of(body, changed), wrong) << "signature digit " << at;
  }
  EXPECT_EQ(error_of(body, fakes::TestCollector(99).sign(body)), wrong) << "another key";
}

TEST_F(SnapshotSignature, TheSignatureIsCheckedBeforeTheDocumentIsRead) {
  const std::string not_json = "not a snapshot";
  // The body is no JSON at all, yet the signature's text comes back in this case and the next;
  // only the properly signed third one reaches the reader.
  EXPECT_EQ(error_of(not_json, signature), kWrongSignature);
  EXPECT_EQ(error_of(not_json, "12"), kMalformedSignature);
  EXPECT_THAT(error_of(not_json, collector.sign(not_json)),
              ::testing::StartsWith("World data is not a valid snapshot: "));
  auto future = small_document();
  // One millisecond more than a day after kNow. The document is signed correctly, so the refusal
  // comes from the content checks.
  future["generatedAt"] = kNow + 86'400'001;
  const std::string dated = future.dump();
  EXPECT_EQ(error_of(dated, collector.sign(dated)), "World data was refused: it is dated in the future");
}

}  // namespace
}  // namespace velmar::public_data
