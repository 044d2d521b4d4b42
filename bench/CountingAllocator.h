// Every operator new of a benchmark program, counted: link CountingAllocator.cpp into
// the executable and read AllocationCount() around the timed loop.
#pragma once

#include <cstdint>

std::uint64_t AllocationCount();
