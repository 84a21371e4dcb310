// The update manifest that the update service answers, read from strict JSON, and the package
// chosen from it for the platforms the updater asks for.
#include <cstddef>
#include <cstdint>

#include "app/updater/manifest.hpp"
#include "fuzz/fuzz_support.hpp"
#include "support/json_reader.hpp"

using namespace velmar;
using namespace velmar::app::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = support::parse_json(fuzz::text_of(data, size));
  if (!value) return 0;
  auto manifest = read_manifest(*value);
  if (!manifest) return 0;
  (void)manifest->version.text();
  for (const Platform& platform : {Platform{"windows", "x86_64", "nsis"}, Platform{"windows", "x86_64", std::nullopt},
                                   Platform{"linux", "x86_64", "deb"}}) {
    (void)platform_keys(platform);
    (void)choose_package(*manifest, platform);
  }
  return 0;
}
