// The run of an Expert Advisor over arbitrary bytes, on a thread with a 1 MiB stack (the
// translation gives its thread 64 MiB): the run never fails, ends within its statement budget
// with the executor as it began, and hands on sorted lists of names without "[]" and spans
// inside the text. A walk that followed the input's nesting without a bound would run off that
// stack.
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "fuzz/fuzz_support.hpp"
#include "mql5/exec/expert_run.hpp"
#include "mql5/parser/program_parser.hpp"

using namespace velmar;
using namespace velmar::mql5;

namespace {

constexpr std::size_t kStackBytes = 1 << 20;

struct Input {
  std::string_view source;
};

void check_span(ByteSpan s, std::size_t size) {
  fuzz::require(s.start <= s.end && s.end <= size, "a span inside the text");
}

void check_name(std::string_view name) { fuzz::require(!name.contains("[]"), "a name shown without \"[]\""); }

void check_run(const Mql5Executor& executor, std::size_t size) {
  const ExpertRun& run = executor.run;
  fuzz::require(executor.state.frames.size() == 1 && executor.return_paths.empty() && executor.nesting == 0,
                "the run ends in the globals frame");
  fuzz::require(executor.budget <= statement_budget && run.steps_ran_out == (executor.budget == 0),
                "the budget tells whether the steps ran out");
  fuzz::require(std::ranges::is_sorted(run.rebuilt_kept), "rebuilt names sorted");
  for (const std::string& name : run.rebuilt_kept) check_name(name);
  fuzz::require(std::ranges::is_sorted(run.day_entry_counters, {},
                                       [](const NamedSpan& c) { return std::tie(c.name, c.span.start, c.span.end); }),
                "day entry counters sorted");
  for (const NamedSpan& c : run.day_entry_counters) {
    check_name(c.name);
    check_span(c.span, size);
  }
  for (const auto& [name, reason] : executor.kept.reasons) {
    fuzz::require(!executor.kept.values.contains(name), "a kept variable is rebuilt or has a reason, not both");
  }
  for (const TradeCall& call : run.trade_calls) check_span(call.span, size);
  for (const InputRecord& input : run.inputs) check_span(input.span, size);
  for (const InputRecord& input : run.decided_inputs) check_span(input.span, size);
  for (const auto& [name, span] : run.kept_places) check_span(span, size);
  for (const ByteSpan& span : run.point_places) check_span(span, size);
}

void* run_text(void* arg) {
  const std::string_view source = static_cast<const Input*>(arg)->source;
  const Mql5Program program = parse_program(source);
  Mql5Executor executor(program, source, 0.0001);
  run_handlers(executor);
  check_run(executor, source.size());
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input{fuzz::text_of(data, size)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStackBytes);
  pthread_t thread;
  fuzz::require(pthread_create(&thread, &attr, run_text, &input) == 0, "the running thread starts");
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return 0;
}
