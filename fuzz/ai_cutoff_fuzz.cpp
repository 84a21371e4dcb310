// The AI cutoff file (ai-cutoff.json) and the cutoff date of a dataset: a setting read writes its
// file, which reads back to the same cutoff and requirement.
#include <cstddef>
#include <cstdint>
#include <string>

#include "datasets/ai_cutoff.hpp"
#include "fuzz/fuzz_support.hpp"
#include "runs/ai_cutoff_setting.hpp"

using namespace velmar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(fuzz::text_of(data, size));
  (void)datasets::parse_cutoff_date(bytes);
  auto setting = runs::read_cutoff_setting(runs::CutoffFileRead(bytes));
  if (!setting) return 0;
  (void)runs::check_cutoff_date(setting->cutoff);
  (void)runs::require_ai_cutoff(*setting);
  auto again = runs::read_cutoff_setting(runs::CutoffFileRead(setting->to_file_json()));
  // The format version is written as 1 whatever was read, and not checked when read.
  fuzz::require(again && again->cutoff == setting->cutoff && again->required == setting->required,
                "a setting read writes and reads back equal");
  return 0;
}
