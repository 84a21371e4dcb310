#pragma once
// One visitor from several lambdas, for std::visit over the value variants.

namespace velmar::mql5::internal {

template <class... Fs>
struct Overloaded : Fs... {
  using Fs::operator()...;
};
// Spelled out for the compilers that do not deduce an aggregate's arguments (clang 16).
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace velmar::mql5::internal
