#pragma once
// What the kind-table tests read: the registry and the shared definition builders.
#include "composition/definition_builders.hpp"
#include "composition/registry.hpp"
