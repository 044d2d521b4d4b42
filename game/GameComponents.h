// Registers every game component type and scene builder that content files may name
// (and the engine's). Once per process; later calls, from any thread, wait for the first.
#pragma once

void RegisterGameComponents();
