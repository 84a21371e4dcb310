#include "runs/report_pieces.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/parallel.hpp"

namespace velmar::runs {

namespace {

struct Piece {
  std::string text;
  // The deferred write of a piece, when it has one.
  std::optional<std::size_t> job;
};

}  // namespace

struct TextPieces::State {
  // The pieces in use are the first `count`; those after keep their memory for the next text.
  std::vector<Piece> pieces;
  std::size_t count = 0;
  std::size_t gap = 0;
  bool gap_marked = false;
  // Whether text() may go on writing into the last piece.
  bool open = false;

  Piece& add(std::optional<std::size_t> job) {
    if (count == pieces.size()) pieces.emplace_back();
    Piece& piece = pieces[count++];
    piece.text.clear();
    piece.job = job;
    open = !job;
    return piece;
  }
};

TextPieces::TextPieces() : state_(std::make_unique<State>()) {}
TextPieces::~TextPieces() = default;
TextPieces::TextPieces(TextPieces&&) noexcept = default;
TextPieces& TextPieces::operator=(TextPieces&&) noexcept = default;

void TextPieces::clear() {
  state_->count = 0;
  state_->gap_marked = false;
  state_->open = false;
}

std::string& TextPieces::text() {
  if (!state_->open) return state_->add(std::nullopt).text;
  return state_->pieces[state_->count - 1].text;
}

void TextPieces::defer(std::size_t job) { state_->add(job); }

void TextPieces::mark_gap() {
  state_->gap = state_->count;
  state_->gap_marked = true;
  state_->open = false;
}

namespace {

enum Stage : std::uint8_t { waiting, taken, written };

// One delivery: which pieces are written, taken or still waiting for a writer.
class Delivery {
 public:
  Delivery(std::vector<Piece>& pieces, std::size_t count,
           const std::function<void(std::size_t, std::string&)>& write)
      : pieces_(pieces), count_(count), write_(write), stages_(new std::atomic<std::uint8_t>[count]) {
    for (std::size_t i = 0; i < count; ++i) stages_[i].store(pieces[i].job ? waiting : written, std::memory_order_relaxed);
  }

  [[nodiscard]] std::size_t count() const { return count_; }
  [[nodiscard]] bool failed() const { return failed_.load(std::memory_order_acquire); }

  // Writes piece i when nobody has taken it yet.
  void write_if_waiting(std::size_t i) {
    std::uint8_t expected = waiting;
    if (!stages_[i].compare_exchange_strong(expected, taken, std::memory_order_acq_rel)) return;
    Piece& piece = pieces_[i];
    try {
      write_(*piece.job, piece.text);
    } catch (...) {
      failed_.store(true, std::memory_order_release);
      mark_written(i);
      throw;
    }
    mark_written(i);
  }

  // Piece i once written (by this thread when nobody had taken it).
  [[nodiscard]] std::string_view written_piece(std::size_t i) {
    write_if_waiting(i);
    for (std::uint8_t stage = stages_[i].load(std::memory_order_acquire); stage != written;
         stage = stages_[i].load(std::memory_order_acquire))
      stages_[i].wait(stage, std::memory_order_acquire);
    return pieces_[i].text;
  }

  // Writes whatever pieces nobody has taken, in order.
  void write_waiting() {
    for (std::size_t i = next_.fetch_add(1, std::memory_order_relaxed); i < count_ && !failed();
         i = next_.fetch_add(1, std::memory_order_relaxed))
      write_if_waiting(i);
  }

 private:
  void mark_written(std::size_t i) {
    stages_[i].store(written, std::memory_order_release);
    stages_[i].notify_all();
  }

  std::vector<Piece>& pieces_;
  const std::size_t count_;
  const std::function<void(std::size_t, std::string&)>& write_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> stages_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
};

}  // namespace

void TextPieces::deliver(std::span<const PieceSink> sinks, std::size_t threads,
                         const std::function<void(std::size_t job, std::string& text)>& write) {
  State& state = *state_;
  Delivery delivery(state.pieces, state.count, write);
  const auto feed = [&](const PieceSink& sink) {
    for (std::size_t i = 0; i < delivery.count(); ++i) {
      if (state.gap_marked && state.gap == i) sink.gap();
      const std::string_view piece = delivery.written_piece(i);
      if (delivery.failed()) return;
      sink.piece(piece);
    }
    if (state.gap_marked && state.gap == delivery.count()) sink.gap();
  };
  const std::size_t tasks = sinks.size() + threads;
  support::run_in_parallel(tasks, tasks, [&](std::size_t task) {
    if (task < sinks.size())
      feed(sinks[task]);
    else
      delivery.write_waiting();
  });
}

}  // namespace velmar::runs
