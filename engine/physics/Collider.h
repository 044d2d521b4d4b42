// Collider components: the shapes an object has in the simulation and in scene queries.
//
// A collider without a Rigidbody on its object is static; it still follows its
// transform when game code moves it. The colliders and the Rigidbody of one object
// form one body; so do, for contacts and triggers, a body and the colliders without a
// body of their own below it (a character and its weapon): they never touch. The object's world scale scales the shape. A disabled collider (or one
// on an inactive object) takes no part in the simulation or the queries.
//
// A trigger has no collision response. While it touches another collider (exactly:
// shapes in contact, not just their bounding boxes), and at least one of the two
// objects has a Rigidbody, every active and enabled component of both objects gets
// OnTriggerEnter(other) once, and OnTriggerExit(other) once when they part, or when
// either collider is disabled or destroyed while they touch.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;
namespace physics_detail {
struct Impl;
}

enum class ColliderShape : std::uint8_t { Box, Sphere, Capsule };

class Collider : public Component {
public:
    ~Collider() override;

    virtual ColliderShape Shape() const = 0;

    bool IsTrigger() const { return _isTrigger; }
    void SetTrigger(bool trigger);
    // Offset of the shape from the object's origin, in the object's local space.
    const Vec3& Center() const { return _center; }
    void SetCenter(const Vec3& center);

    // The Rigidbody this collider moves with, or null for a static collider.
    Rigidbody* AttachedRigidbody() const;

    // Fields "IsTrigger" and "Center".
    void Read(FieldReader& r) override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    // Derived types call this after changing their dimensions.
    void ShapeChanged();

private:
    friend struct physics_detail::Impl;

    Vec3 _center{0};
    bool _isTrigger = false;
    physics_detail::Impl* _physics = nullptr;  // set while registered
    std::uint32_t _slot = 0;
    std::uint32_t _serial = 0;  // registration order, given at the first registration
};

// A box of `size` (full edge lengths, local space).
class BoxCollider : public Collider {
public:
    COMPONENT_TYPE("BoxCollider")
    ColliderShape Shape() const override { return ColliderShape::Box; }
    const Vec3& Size() const { return _size; }
    void SetSize(const Vec3& size);
    // Fields of Collider and "Size".
    void Read(FieldReader& r) override;

private:
    Vec3 _size{1};
};

// A sphere; scaled by the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    COMPONENT_TYPE("SphereCollider")
    ColliderShape Shape() const override { return ColliderShape::Sphere; }
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    // Fields of Collider and "Radius".
    void Read(FieldReader& r) override;

private:
    float _radius = 0.5f;
};

// A capsule along the local Y axis; `height` is the full length, caps included. The
// radius scales with the larger of the X and Z scales, the height with Y.
class CapsuleCollider : public Collider {
public:
    COMPONENT_TYPE("CapsuleCollider")
    ColliderShape Shape() const override { return ColliderShape::Capsule; }
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);
    // Fields of Collider, "Radius" and "Height".
    void Read(FieldReader& r) override;

private:
    float _radius = 0.5f;
    float _height = 2.0f;
};

}  // namespace engine
