/*
 * Turns a camera's pose and lens into matrices, projected points, rays and culling planes, working
 * only from the arguments passed in. The point, ray and corner functions do not multiply by the
 * matrices: they rotate by the camera's quaternion and scale by HalfExtent. PerspectiveMatrix
 * repeats the same clamped half-angle tangent, so a change to one route must be made in the other,
 * or picking and drawing drift apart.
 */
#include "engine/render/CameraMath.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Camera.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

float TanHalfFov(const CameraView& v) {
    // The clamp keeps the tangent above zero and short of its pole at a half angle of 90 degrees.
    // A field of view of 60 gives tan(30 degrees), about 0.577.
    return std::tan(std::clamp(v.fieldOfView, 1.0f, 179.0f) * 0.5f * kDegToRad);
}

// Half the view's width and height at one metre in front of the camera (perspective),
// or at any distance (orthographic).
Vec2 HalfExtent(const CameraView& v) {
    const float h = v.Orthographic() ? v.orthographicSize : TanHalfFov(v);
    return {h * v.Aspect(), h};
}

// Camera-space point under normalised device coordinates at `depth` metres along forward.
Vec3 LocalAt(const CameraView& v, const Vec2& ndc, float depth) {
    // A perspective view widens in proportion to depth, an orthographic one does not. The result's
    // z is depth along forward, not distance along the slanted ray.
    const Vec2 e = HalfExtent(v) * (v.Orthographic() ? 1.0f : depth);
    return {ndc.x * e.x, ndc.y * e.y, depth};
}

// Pixel to normalised device coordinates (-1..1, y up).
Vec2 PixelToNdc(const CameraView& v, const Vec2& pixel) {
    // Pixel coordinates are continuous: at width 100, x = 0 gives -1, 50 gives 0 and 100 gives 1,
    // so a pixel's centre is at its index plus 0.5.
    return {pixel.x / static_cast<float>(std::max(v.width, 1)) * 2.0f - 1.0f,
            pixel.y / static_cast<float>(std::max(v.height, 1)) * 2.0f - 1.0f};
}
}  // namespace

Mat4 CameraView::View() const { return ViewMatrix(position, rotation); }

Mat4 CameraView::Projection() const {
    if (!Orthographic()) return PerspectiveMatrix(fieldOfView, Aspect(), nearClip, farClip);
    const Vec2 e = HalfExtent(*this);
    return OrthographicMatrix(-e.x, e.x, -e.y, e.y, nearClip, farClip);
}

CameraView MakeCameraView(const Camera& camera, int width, int height) {
    // orthographicSize is not set here and stays 0, so the view is a perspective one.
    CameraView v;
    const Transform& t = camera.GetTransform();
    v.position = t.Position();
    v.rotation = t.Rotation();
    v.fieldOfView = camera.fieldOfView;
    v.nearClip = std::max(camera.nearClip, 1e-3f);
    // Far stays strictly beyond near, since the projection divides by their difference. Near and
    // far both 0 become 0.001 and 0.001001.
    v.farClip = std::max(camera.farClip, v.nearClip * 1.001f);
    v.width = std::max(width, 1);
    v.height = std::max(height, 1);
    return v;
}

Mat4 ViewMatrix(const Vec3& position, const Quat& rotation) {
    // Inverse of the camera's rigid pose: rotate back, after moving to the origin.
    const glm::mat3 r = glm::mat3_cast(glm::conjugate(glm::normalize(rotation)));
    Mat4 m(r);
    // The position is rotated too because the matrix applies its rotation first and its
    // translation second.
    m[3] = Vec4(-(r * position), 1.0f);
    return m;
}

Mat4 PerspectiveMatrix(float fieldOfViewDegrees, float aspect, float nearClip, float farClip) {
    const float f = 1.0f / std::tan(std::clamp(fieldOfViewDegrees, 1.0f, 179.0f) * 0.5f * kDegToRad);
    Mat4 m(0.0f);
    m[0][0] = f / (aspect > 0 ? aspect : 1.0f);
    m[1][1] = f;
    // With m[3][2] this maps depth to -1..1 after the divide by w. For near 1 and far 3 the terms
    // are 2 and -3: z = 1 gives (2 - 3) / 1 = -1, z = 3 gives (6 - 3) / 3 = 1.
    m[2][2] = (farClip + nearClip) / (farClip - nearClip);
    m[2][3] = 1.0f;  // w = camera-space z: the camera looks along +z
    m[3][2] = -2.0f * farClip * nearClip / (farClip - nearClip);
    return m;
}

Mat4 OrthographicMatrix(float left, float right, float bottom, float top, float nearClip, float farClip) {
    Mat4 m(1.0f);
    m[0][0] = 2.0f / (right - left);
    m[1][1] = 2.0f / (top - bottom);
    m[2][2] = 2.0f / (farClip - nearClip);
    m[3][0] = -(right + left) / (right - left);
    m[3][1] = -(top + bottom) / (top - bottom);
    m[3][2] = -(farClip + nearClip) / (farClip - nearClip);
    return m;
}

Vec3 WorldToViewport(const CameraView& view, const Vec3& world) {
    const Vec3 v = glm::conjugate(glm::normalize(view.rotation)) * (world - view.position);
    // Returns the middle of the view with the real z, so callers must test z before using x and y.
    // It also keeps z = 0 out of the division below.
    if (v.z <= 0 && !view.Orthographic()) return {0.5f, 0.5f, v.z};
    const Vec2 e = HalfExtent(view) * (view.Orthographic() ? 1.0f : v.z);
    return {v.x / e.x * 0.5f + 0.5f, v.y / e.y * 0.5f + 0.5f, v.z};
}

Vec3 WorldToScreen(const CameraView& view, const Vec3& world) {
    const Vec3 p = WorldToViewport(view, world);
    return {p.x * static_cast<float>(view.width), p.y * static_cast<float>(view.height), p.z};
}

Vec3 ScreenToWorld(const CameraView& view, const Vec3& screen) {
    const Vec3 local = LocalAt(view, PixelToNdc(view, {screen.x, screen.y}), screen.z);
    return view.position + glm::normalize(view.rotation) * local;
}

Ray ScreenPointToRay(const CameraView& view, const Vec2& pixel) {
    const Vec2 ndc = PixelToNdc(view, pixel);
    const Quat q = glm::normalize(view.rotation);
    Ray r;
    r.origin = view.position + q * LocalAt(view, ndc, view.nearClip);
    // The near-plane origin lies on the same line from the camera, so the point at depth 1 gives
    // the direction for it as well.
    r.direction = view.Orthographic() ? q * kForward : glm::normalize(q * LocalAt(view, ndc, 1.0f));
    return r;
}

bool Frustum::IntersectsSphere(const Vec3& center, float radius) const {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), center) + p.w < -radius) return false;
    return true;
}

bool Frustum::IntersectsSweptSphere(const Vec3& center, float radius, const Vec3& direction, float length) const {
    for (const Vec4& p : planes) {
        const float start = glm::dot(Vec3(p), center) + p.w;
        const float end = start + length * glm::dot(Vec3(p), direction);
        // Distance to a plane changes linearly along the sweep, so its largest value is at one
        // end.
        if (std::max(start, end) < -radius) return false;
    }
    return true;
}

Frustum FrustumFromMatrix(const Mat4& m) {
    // Planes from the rows of the clip matrix (glm stores columns).
    auto row = [&m](int i) { return Vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    Frustum f;
    // Clip space keeps -w <= x <= w, which gives w + x >= 0 and w - x >= 0, and likewise for y and
    // z. The order is left, right, bottom, top, near, far.
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (Vec4& p : f.planes) {
        const float len = glm::length(Vec3(p));
        // Dividing all four components scales the offset with the normal, so the sphere tests can
        // compare the result with a radius directly.
        if (len > 0) p /= len;
    }
    return f;
}

std::array<Vec3, 8> FrustumCorners(const CameraView& view, float nearDistance, float farDistance) {
    const Quat q = glm::normalize(view.rotation);
    std::array<Vec3, 8> out{};
    const float depths[2] = {nearDistance, farDistance};
    const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int d = 0; d < 2; ++d)
        for (int c = 0; c < 4; ++c)
            out[static_cast<std::size_t>(d * 4 + c)] = view.position + q * LocalAt(view, corners[c], depths[d]);
    return out;
}

}  // namespace engine
