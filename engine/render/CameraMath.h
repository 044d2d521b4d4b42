// Camera maths without GL: view and projection matrices, world-to-screen, screen
// rays and view frustums. Game code and tests use it headless; the renderer draws
// with the same matrices, so what these functions say is where things appear.
//
// Conventions: world metres, Y up, Z forward, X right (as engine/core/Math.h). Screen
// points are pixels with the origin at the bottom-left corner and y up (the order in
// which GL reads pixels back); a screen point's z is its distance in metres in front
// of the camera along the camera's forward axis.
#pragma once

#include <array>

#include "engine/core/Math.h"  // before any other glm header: it sets glm's options

#include <glm/mat4x4.hpp>

namespace engine {

class Camera;

using Mat4 = glm::mat4;

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// What one camera sees for one frame, onto a screen of width x height pixels.
struct CameraView {
    Vec3 position{0};
    Quat rotation = IdentityQuat();
    float fieldOfView = 60;   // vertical, degrees [Limit: 1..179]; unused when orthographic
    // Half the view's height in metres for a parallel (orthographic) view, whose width
    // is that times the aspect; 0: a perspective view through fieldOfView.
    float orthographicSize = 0;  // [Limit: >= 0]
    float nearClip = 0.3f;    // metres [Limit: > 0]
    float farClip = 1000;     // metres [Limit: > nearClip]
    int width = 1;            // pixels [Limit: >= 1]
    int height = 1;

    float Aspect() const { return static_cast<float>(width) / static_cast<float>(height > 0 ? height : 1); }
    bool Orthographic() const { return orthographicSize > 0; }
    Vec3 Forward() const { return rotation * kForward; }
    Mat4 View() const;
    Mat4 Projection() const;
    Mat4 ViewProjection() const { return Projection() * View(); }
};

// The camera component's pose and lens on a screen of the given size.
CameraView MakeCameraView(const Camera& camera, int width, int height);

// World to camera space: the camera looks along +z with +y up and +x right.
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation);
// Camera space to GL clip space (depth -1 at the near plane, +1 at the far plane).
Mat4 PerspectiveMatrix(float fieldOfViewDegrees, float aspect, float nearClip, float farClip);
// Camera space to GL clip space for a box: x in [left, right], y in [bottom, top],
// z in [nearClip, farClip] (a directional light's shadow volume).
Mat4 OrthographicMatrix(float left, float right, float bottom, float top, float nearClip, float farClip);

// Pixel position (bottom-left origin) and depth in metres. A point behind the camera
// has z <= 0; its x and y are meaningless in a perspective view and, in an orthographic
// one, where it would lie.
Vec3 WorldToScreen(const CameraView& view, const Vec3& world);
// 0..1 across the screen instead of pixels; z as above.
Vec3 WorldToViewport(const CameraView& view, const Vec3& world);
// The point `screen.z` metres in front of the camera (along forward) under pixel
// (screen.x, screen.y): the inverse of WorldToScreen.
Vec3 ScreenToWorld(const CameraView& view, const Vec3& screen);
// The ray from the near plane through a pixel (bottom-left origin). In an orthographic
// view every ray runs along forward, from the pixel's own point on the near plane.
Ray ScreenPointToRay(const CameraView& view, const Vec2& pixel);

// Six inward-facing planes (x, y, z = unit normal, w = offset) of a view volume.
struct Frustum {
    std::array<Vec4, 6> planes{};
    // False only when the sphere lies wholly outside one plane (conservative).
    bool IntersectsSphere(const Vec3& center, float radius) const;
    // The same for the sphere swept `length` metres along the unit `direction`: all a
    // sphere lit along `direction` can shadow, so false means it shadows nothing inside.
    bool IntersectsSweptSphere(const Vec3& center, float radius, const Vec3& direction, float length) const;
};
Frustum FrustumFromMatrix(const Mat4& viewProjection);

// The eight corners of the view volume between `nearDistance` and `farDistance`
// metres along the camera's forward axis: near four first, each
// bottom-left, bottom-right, top-right, top-left.
std::array<Vec3, 8> FrustumCorners(const CameraView& view, float nearDistance, float farDistance);

}  // namespace engine
