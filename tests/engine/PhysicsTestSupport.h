// Shared pieces of the physics tests: a headless world with a physics service, object
// builders and tolerant vector comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "tests/support/TestWorld.h"

namespace physics_tests {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::PhysicsWorld;
using engine::Quat;
using engine::QueryPath;
using engine::RaycastHit;
using engine::Rigidbody;
using engine::SceneObject;
using engine::SphereCollider;
using engine::Vec3;

// Puts a vector into failure messages. The stream keeps its default six significant digits, so two
// vectors that differ by less can print the same: 1.0000001 shows as 1.
inline std::string Text(const Vec3& v) {
    std::ostringstream o;
    o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return o.str();
}

inline ::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    if (glm::length(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(actual) << " is not within " << tolerance << " of "
                                         << Text(expected);
}

inline testing_support::TestWorldOptions NoContent() {
    testing_support::TestWorldOptions o;
    o.withContent = false;
    return o;
}

// A world and its physics; the physics goes first at teardown, as the service requires.
struct PhysicsScene {
    // Must stay declared above `physics`: members are built in declaration order, and the
    // initializer of `physics` already calls tw.world().
    testing_support::TestWorld tw{NoContent()};
    PhysicsWorld physics{tw.world()};

    // The base of the shape builders below; by itself it gives an object without a collider.
    SceneObject* Object(const std::string& name, const Vec3& position, int layer = 0) {
        SceneObject* o = tw.Create(name);
        o->GetTransform().SetPosition(position);
        o->SetLayer(layer);
        return o;
    }
    // `size` is the full edge length, centred on `position`: {2, 2, 2} at the origin reaches from
    // -1 to 1 on each axis. No Rigidbody is added, so the box is a static collider until the test
    // adds one.
    SceneObject* Box(const std::string& name, const Vec3& position, const Vec3& size, int layer = 0) {
        SceneObject* o = Object(name, position, layer);
        o->AddComponent<BoxCollider>()->SetSize(size);
        return o;
    }
    SceneObject* Sphere(const std::string& name, const Vec3& position, float radius, int layer = 0) {
        SceneObject* o = Object(name, position, layer);
        o->AddComponent<SphereCollider>()->SetRadius(radius);
        return o;
    }
    SceneObject* Capsule(const std::string& name, const Vec3& position, float radius, float height, int layer = 0) {
        SceneObject* o = Object(name, position, layer);
        auto* c = o->AddComponent<CapsuleCollider>();
        c->SetRadius(radius);
        c->SetHeight(height);
        return o;
    }
    // A 100 x 1 x 100 floor whose top is at y = 0.
    SceneObject* Ground(int layer = 0) { return Box("Ground", {0, -0.5f, 0}, {100, 1, 100}, layer); }

    std::optional<RaycastHit> Ray(const Vec3& o, const Vec3& d, float maxDistance = 1000,
                                  std::uint32_t mask = engine::kAllLayers, bool triggers = false) {
        return physics.Raycast(o, d, maxDistance, mask, triggers);
    }
    // The name of what the ray hits first, or "" for nothing.
    std::string HitName(const Vec3& o, const Vec3& d, float maxDistance = 1000,
                        std::uint32_t mask = engine::kAllLayers, bool triggers = false) {
        auto hit = Ray(o, d, maxDistance, mask, triggers);
        // An empty result means a miss, so `hit` is dereferenced only when it holds a value.
        return hit ? hit->collider->Object().Name() : std::string();
    }
    std::vector<std::string> OverlapNames(const Vec3& c, float r, std::uint32_t mask = engine::kAllLayers,
                                          bool triggers = false, QueryPath path = QueryPath::Fast) {
        // Gives one name per collider found, in the query's order, so an object with two colliders
        // in `found` is listed twice.
        std::vector<Collider*> found;
        physics.OverlapSphere(path, c, r, mask, triggers, found);
        std::vector<std::string> names;
        for (Collider* c : found) names.push_back(c->Object().Name());
        return names;
    }
};

}  // namespace physics_tests
