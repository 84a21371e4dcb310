/*
 * Pins down how index and environment document texts are read and written, down to the exact
 * wording and column of the refusals. The texts are built in memory and no file is touched, so the
 * cases exercise the parser, the version rule and the record readers but not WorkspaceFiles. The
 * reader tests compare either the decoded records or the display text, and the writer test feeds
 * its own output back to the reader.
 */
#include "app/states/explorer_files.hpp"

#include <gtest/gtest.h>

namespace velmar::app {
namespace {

constexpr std::string_view kA = "0d6c7d8e-1a2b-4c3d-8e4f-5a6b7c8d9e0f";
constexpr std::string_view kB = "9f8e7d6c-5b4a-4321-9abc-def012345678";

// Wraps item texts in a valid version 1 index. The wrapper puts 28 characters before the items, so
// the first item starts at column 29, which the expected columns below count from.
std::string index_of(std::string_view items) {
  return R"({"formatVersion":1,"items":[)" + std::string(items) + "]}";
}

// The display text of a refusal, or "read".
std::string outcome(std::string_view text) {
  auto index = read_index_text(text);
  return index ? "read" : index.error().display();
}

// The first item is an array read by position. The second is an object with its keys out of order
// and an unknown one among them; the third has no parent and two names, of which the later one,
// "Later", is kept. The version may follow the items.
TEST(ExplorerIndexReader, ItemFormsAndUnknownKeys) {
  auto index = read_index_text(R"({"items":[[")" + std::string(kA) + R"(",null,"folder","Ideas"],)" +
                               R"({"name":"RSI","kind":{"environment":null},"id":")" + std::string(kB) +
                               R"(","parent":")" + std::string(kA) + R"(","colour":"red"},)" +
                               R"({"id":")" + std::string(kB) + R"(","kind":"folder","name":"x","name":"Later"}],)" +
                               R"("formatVersion":1,"extra":[1,2]})");
  ASSERT_TRUE(index) << index.error().display();
  EXPECT_EQ(index->items, (std::vector<Item>{{std::string(kA), std::nullopt, ItemKind::folder, "Ideas"},
                                             {std::string(kB), std::string(kA), ItemKind::environment, "RSI"},
                                             {std::string(kB), std::nullopt, ItemKind::folder, "Later"}}));
}

TEST(ExplorerIndexReader, VersionRuleAndDamage) {
  const std::string a(kA);
  struct Case {
    std::string text;
    std::string expected;
  };
  // One text covers a missing, non-integer, zero, negative and too large version: 4294967295 still
  // counts as a newer format, while 4294967296 no longer fits 32 bits.
  const std::string bad_version = "damaged file: invalid or missing formatVersion";
  // The columns tell where the reader noticed the problem: the valid empty index is 30 characters
  // long, so with " x" after it the stray x stands at column 32. For a refused id it is the
  // closing quote: "../../x" opens at column 35 and closes at 43.
  const Case cases[] = {
      {R"({"formatVersion":2,"items":"anything"})",
       "the file uses format 2 and this version of VELMAR supports up to 1. Update VELMAR"},
      {R"({"formatVersion":4294967295})",
       "the file uses format 4294967295 and this version of VELMAR supports up to 1. Update VELMAR"},
      {R"({"formatVersion":1.0,"items":[]})", bad_version},
      {R"({"formatVersion":1e0,"items":[]})", bad_version},
      {R"({"formatVersion":0,"items":[]})", bad_version},
      {R"({"formatVersion":-1,"items":[]})", bad_version},
      {R"({"formatVersion":"1","items":[]})", bad_version},
      {R"({"formatVersion":4294967296,"items":[]})", bad_version},
      {R"({"items":[]})", bad_version},
      {"[1,[]]", bad_version},
      {"\xEF\xBB\xBF" + index_of(""), "damaged file: expected value at line 1 column 1"},
      {index_of("") + " x", "damaged file: trailing characters at line 1 column 32"},
      {R"({"formatVersion":1})", "damaged file: missing field `items` at line 1 column 19"},
      {R"({"formatVersion":1,"items":{}})", "damaged file: invalid type: map, expected a sequence at line 1 column 29"},
      {index_of(R"([")" + a + R"(",null,"folder"])"),
       "damaged file: invalid length 3, expected struct Item with 4 elements at line 1 column 82"},
      {index_of(R"([")" + a + R"(",null,"folder","n",1])"),
       "damaged file: invalid length 5, expected fewer elements in array at line 1 column 88"},
      {index_of(R"({"id":")" + a + R"(","kind":"Folder","name":"n"})"),
       "damaged file: unknown variant `Folder`, expected `folder` or `environment` at line 1 column 88"},
      {index_of(R"({"id":")" + a + R"(","kind":"folder"})"), "damaged file: missing field `name` at line 1 column 89"},
      {index_of(R"({"id":")" + a + R"(","parent":7,"kind":"folder","name":"n"})"),
       "damaged file: invalid type: integer `7`, expected a string at line 1 column 84"},
      // Ids become file names: anything but the UUID form keeps the store closed.
      {index_of(R"({"id":"../../x","kind":"environment","name":"n"})"),
       "damaged file: invalid value: string \"../../x\", expected a lowercase UUID at line 1 column 43"},
      {index_of(R"({"id":"0D6C7D8E-1A2B-4C3D-8E4F-5A6B7C8D9E0F","kind":"folder","name":"n"})"),
       "damaged file: invalid value: string \"0D6C7D8E-1A2B-4C3D-8E4F-5A6B7C8D9E0F\", expected a lowercase UUID "
       "at line 1 column 72"},
      {index_of(R"({"id":"0d6c7d8e-1a2b-4c3d-8e4f-5a6b7c8d9e0f/","kind":"folder","name":"n"})"),
       "damaged file: invalid value: string \"0d6c7d8e-1a2b-4c3d-8e4f-5a6b7c8d9e0f/\", expected a lowercase UUID "
       "at line 1 column 73"},
      {index_of(R"({"id":")" + a + R"(","kind":"folder","name":"n"})"), "read"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

TEST(ExplorerIndexWriter, CompactInFieldOrderAndReadsBack) {
  const ExplorerIndex index{1, {{std::string(kA), std::nullopt, ItemKind::folder, "Ideas \"1\""},
                                {std::string(kB), std::string(kA), ItemKind::environment, "Ünïcode\u2028"}}};
  const std::string text = index_text(index).value();
  // U+2028 is expected as it is, not escaped. It stands in an ordinary literal, because a raw
  // string would keep the backslash and the digits as separate characters.
  EXPECT_EQ(text, R"({"formatVersion":1,"items":[{"id":")" + std::string(kA) +
                      R"(","parent":null,"kind":"folder","name":"Ideas \"1\""},{"id":")" + std::string(kB) +
                      R"(","parent":")" + std::string(kA) + R"(","kind":"environment","name":"Ünïcode)" +
                      "\u2028" + R"("}]})");
  // Holds only if reading succeeded, as an expected that carries an error never equals a plain
  // value.
  EXPECT_EQ(read_index_text(text), index);
}

TEST(EnvironmentDocumentReader, VersionRuleThenTheDocument) {
  EXPECT_EQ(read_document_text(R"({"formatVersion":1,"nodes":[],"edges":[]})"), strategy::GraphDocument{});
  EXPECT_EQ(read_document_text(R"({"formatVersion":2,"nodes":[],"edges":[]})").error().display(),
            "the file uses format 2 and this version of VELMAR supports up to 1. Update VELMAR");
  EXPECT_EQ(read_document_text(R"([1,[],[]])").error().display(), "damaged file: invalid or missing formatVersion");
  // The missing field is noticed at the brace that closes the node, the 38th character.
  EXPECT_EQ(read_document_text(R"({"formatVersion":1,"nodes":[{"id":"a"}],"edges":[]})").error().display(),
            "damaged file: missing field `kind` at line 1 column 38");
}

}  // namespace
}  // namespace velmar::app
