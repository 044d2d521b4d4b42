// Registers every game component type that content files may name.
#pragma once

void RegisterGameComponents();
