// Registers every game component type and scene builder that content files may name.
#pragma once

void RegisterGameComponents();
