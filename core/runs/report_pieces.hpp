#pragma once
// A long text built as pieces in order: some written at once, the rest (the runs of a long list)
// written later on several threads. Each consumer is handed every piece in order as soon as it
// and those before it are written, so that hashing, storing and copying go on while the rest is
// still being written.
//   pieces.clear();
//   pieces.text() += "{\"a\":";
//   pieces.defer(0);                     // written by write(0, text) in deliver
//   pieces.text() += "}";
//   pieces.deliver(sinks, 6, [&](std::size_t job, std::string& text) { text = ...; });
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velmar::runs {

// A consumer of the pieces.
struct PieceSink {
  std::function<void(std::string_view)> piece;
  // Called once, before the first piece after the mark (see TextPieces::mark_gap).
  std::function<void()> gap = [] {};
};

class TextPieces {
 public:
  TextPieces();
  ~TextPieces();
  TextPieces(TextPieces&&) noexcept;
  TextPieces& operator=(TextPieces&&) noexcept;

  // Starts a new text, keeping the memory of the pieces written before.
  void clear();
  // The piece written into now; a new one after a deferred piece or a mark.
  [[nodiscard]] std::string& text();
  // A piece written later by deliver's `write(job, text)` into an empty text.
  void defer(std::size_t job);
  // Where the sinks' gap() is called: between the pieces so far and those to come.
  void mark_gap();

  // Writes the deferred pieces on up to `threads` threads besides one per sink (the caller's among
  // them) and hands every piece to every sink in order; a sink that finds its next piece not yet
  // taken writes it itself. An exception of a write is rethrown here once every thread has
  // stopped; the sinks are then given no more pieces.
  void deliver(std::span<const PieceSink> sinks, std::size_t threads,
               const std::function<void(std::size_t job, std::string& text)>& write);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velmar::runs
