#pragma once
// The input checks of the trade simulation, in their fixed order; the first failure is the answer.
#include "simulation/result.hpp"
#include "simulation/simulation.hpp"

namespace velmar::simulation::internal {

inline constexpr std::size_t kMaxBars = 100'000;

[[nodiscard]] Result<void> check_simulation_input(const SimulationInput& input);

}  // namespace velmar::simulation::internal
