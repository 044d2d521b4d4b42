// Everything game code uses of physics: the service with its queries, colliders and
// rigid bodies.
#pragma once

#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
