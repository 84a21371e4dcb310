/*
 * Checks how manifests are read, which package is chosen, and which date-times are accepted. Most
 * manifests are built as Json values and go through read_manifest, and the selection cases go on
 * to choose_package for one fixed Windows platform.
 */
#include "app/updater/manifest.hpp"

#include <gtest/gtest.h>

#include "app/updater/rfc3339.hpp"
#include "support/json_reader.hpp"

namespace velmar::app::updater {
namespace {

using support::Json;

const Platform windows{"windows", "x86_64", "nsis"};

Json entry(std::string_view url) { return {{"url", url}, {"signature", "sig"}}; }

// Joins reading and choosing, so an error from either step shows up as no package.
support::Result<PackageEntry> package_of(const Json& manifest) {
  VELMAR_TRY(UpdateManifest m, read_manifest(manifest));
  return choose_package(m, windows);
}

TEST(Manifest, ChoosesTheInstallerKindKeyThenTheBareKey) {
  struct Case {
    Json platforms;
    std::optional<std::string> url;  // none: no update
  };
  // An msi entry alone does not serve an nsis build: the keys tried are windows-x86_64-nsis and
  // windows-x86_64. When both are there, the nsis one wins.
  const Case cases[] = {
      {{{"windows-x86_64", entry("https://u/bare")}}, "https://u/bare"},
      {{{"windows-x86_64-msi", entry("https://u/msi")}}, std::nullopt},
      {{{"windows-x86_64", entry("https://u/bare")}, {"windows-x86_64-nsis", entry("https://u/nsis")}}, "https://u/nsis"},
      {{{"linux-x86_64", entry("https://u/linux")}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The top-level url has no signature, so the cases that expect a package would fail if that
    // entry were read beside `platforms`.
    Json manifest = {{"version", "0.17.0"}, {"platforms", c.platforms}, {"url", "https://u/top"}};
    auto chosen = package_of(manifest);
    ASSERT_EQ(chosen.has_value(), c.url.has_value()) << c.platforms;
    if (c.url) {
      EXPECT_EQ(chosen->url, *c.url);
    }
  }
  EXPECT_EQ(platform_keys({"windows", "x86_64", std::nullopt}), std::vector<std::string>{"windows-x86_64"});
}

TEST(Manifest, ReadsTheTopLevelPackageWithoutPlatforms) {
  // Covers the lenient side: `name` stands in for `version`, the leading v is dropped, null counts
  // as absent for `notes` and `platforms`, and an unknown key does no harm.
  Json manifest = {{"name", "v0.17.0"}, {"notes", nullptr}, {"pub_date", "2026-12-01T10:00:00.25+01:00"},
                   {"platforms", nullptr}, {"url", "https://u/top"}, {"signature", "sig"}, {"other", 1}};
  auto read = read_manifest(manifest);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->version.text(), "0.17.0");
  EXPECT_EQ(read->notes, std::nullopt);
  EXPECT_EQ(read->pub_date, "2026-12-01T10:00:00.25+01:00");
  EXPECT_EQ(choose_package(*read, windows)->url, "https://u/top");
}

TEST(Manifest, RefusesManifestsThatBreakTheRules) {
  const Json top = {{"version", "0.17.0"}, {"url", "https://u/top"}, {"signature", "sig"}};
  // Both helpers change a copy of a valid manifest, so each refusal comes from the one change
  // made.
  auto with = [&](std::string_view key, Json value) {
    Json m = top;
    m[std::string(key)] = std::move(value);
    return m;
  };
  auto without = [&](std::string_view key) {
    Json m = top;
    m.erase(std::string(key));
    return m;
  };
  // Some cases have the right form but a wrong value, such as February 30. In the last platforms
  // case the Windows entry is complete and the darwin one lacks a url, which must still refuse the
  // manifest.
  const Json cases[] = {
      without("signature"),
      without("url"),
      without("version"),
      with("name", "0.17.0"),  // both version and name
      with("version", 17),
      with("version", "0.17"),
      with("pub_date", "2026-12-01"),
      with("pub_date", "2026-02-30T10:00:00Z"),
      with("pub_date", 5),
      with("notes", 5),
      with("url", "/relative/path"),
      with("platforms", Json::array()),
      with("platforms", {{"windows-x86_64", {{"url", "https://u/x"}}}}),  // an entry without signature
      with("platforms", {{"windows-x86_64", entry("https://u/x")}, {"darwin-aarch64", {{"signature", "s"}}}}),
      Json::array(),
  };
  for (const Json& manifest : cases) {
    auto read = read_manifest(manifest);
    ASSERT_FALSE(read) << manifest;
    EXPECT_EQ(read.error().code, "update_manifest");
  }
}

TEST(Manifest, ARepeatedKeyCountsWithItsLastValue) {
  // This goes through the parser as raw text, because a Json object holds just one value for each
  // key.
  auto parsed = support::parse_json(R"({"version":"0.1.0","version":"0.17.0","url":"https://u/p","signature":"s"})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(read_manifest(*parsed)->version.text(), "0.17.0");
}

TEST(Rfc3339, AcceptsDateTimesWithOffsetsAndRefusesOtherForms) {
  // Lower-case t and z, a fraction, a leap day in 2024 and second 60 are all valid.
  for (std::string_view good : {"2026-12-01T10:00:00Z", "2026-12-01t10:00:00z", "2024-02-29T23:59:59.123456-05:30",
                                "2026-12-31T00:00:60+00:00"})
    EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
  // Among the refused are February 29 in 2025, hour 24, a dot without digits, an offset without
  // its colon, a trailing space and a two-digit year.
  for (std::string_view bad : {"2026-12-01 10:00:00Z", "2026-12-01T10:00:00", "2025-02-29T10:00:00Z", "2026-13-01T10:00:00Z",
                               "2026-12-01T24:00:00Z", "2026-12-01T10:00:00.Z", "2026-12-01T10:00:00+0100",
                               "2026-12-01T10:00:00Z ", "26-12-01T10:00:00Z"})
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
}

}  // namespace
}  // namespace velmar::app::updater
