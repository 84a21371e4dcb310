#pragma once
// One visitor from several lambdas, for std::visit over the value variants.

namespace velmar::mql5::internal {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};

}  // namespace velmar::mql5::internal
