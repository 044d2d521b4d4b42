#include "engine/render/internal/PrimitiveMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "engine/render/MeshRecipe.h"

namespace engine::render_internal {

namespace {
constexpr float kPi = 3.14159265358979323846f;

// One point of a profile turned about the y axis: radius, height, the profile's
// outward normal in the (radius, height) plane, and the texture's v.
struct ProfilePoint {
    float r, y, nr, ny, v;
};

class Builder {
public:
    explicit Builder(MeshData& m) : _m(m) {}

    std::uint32_t Vertex(const Vec3& p, const Vec3& n, const Vec2& uv) {
        _m.vertices.push_back({p, NormalizedOrZero(n), uv});
        return static_cast<std::uint32_t>(_m.vertices.size() - 1);
    }

    // Keeps the winding rule whatever order the caller gave; drops slivers (poles).
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const MeshVertex &va = _m.vertices[a], &vb = _m.vertices[b], &vc = _m.vertices[c];
        const Vec3 cr = glm::cross(vb.position - va.position, vc.position - va.position);
        if (glm::dot(cr, cr) < 1e-14f) return;
        if (glm::dot(cr, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
        _m.indices.insert(_m.indices.end(), {a, b, c});
    }

    std::size_t VertexCount() const { return _m.vertices.size(); }

    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }

    void Box(const Vec3& center, const Vec3& size) {
        const Vec3 h = size * 0.5f;
        const std::array<Vec3, 6> normals = {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0),
                                             Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)};
        for (const Vec3& n : normals) {
            // Two axes across the face.
            const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
            const Vec3 v = glm::cross(n, u);
            std::uint32_t idx[4];
            const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int i = 0; i < 4; ++i) {
                const Vec3 p = center + (n + u * corners[i].x + v * corners[i].y) * h;
                idx[i] = Vertex(p, n, {corners[i].x * 0.5f + 0.5f, corners[i].y * 0.5f + 0.5f});
            }
            Quad(idx[0], idx[1], idx[2], idx[3]);
        }
    }

    // Turns a profile about the y axis; `uRepeat` wraps the texture that many times.
    void Lathe(const std::vector<ProfilePoint>& profile, int segments, float uRepeat = 1) {
        const std::uint32_t base = static_cast<std::uint32_t>(_m.vertices.size());
        const int ring = segments + 1;  // the seam is duplicated for its texture coordinates
        for (const ProfilePoint& p : profile)
            for (int j = 0; j <= segments; ++j) {
                const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
                const float c = std::cos(a), s = std::sin(a);
                Vertex({p.r * c, p.y, p.r * s}, {p.nr * c, p.ny, p.nr * s},
                       {uRepeat * static_cast<float>(j) / static_cast<float>(segments), p.v});
            }
        for (std::size_t i = 0; i + 1 < profile.size(); ++i)
            for (int j = 0; j < segments; ++j) {
                const std::uint32_t a = base + static_cast<std::uint32_t>(i * ring + j);
                const std::uint32_t d = base + static_cast<std::uint32_t>((i + 1) * ring + j);
                Quad(a, a + 1, d + 1, d);
            }
    }

    // A flat disc at height y facing up (+1) or down (-1).
    void Disc(float y, float radius, float facing, int segments) {
        const std::uint32_t center = Vertex({0, y, 0}, {0, facing, 0}, {0.5f, 0.5f});
        const std::uint32_t first = static_cast<std::uint32_t>(_m.vertices.size());
        for (int j = 0; j <= segments; ++j) {
            const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
            Vertex({radius * std::cos(a), y, radius * std::sin(a)}, {0, facing, 0},
                   {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int j = 0; j < segments; ++j)
            Triangle(center, first + static_cast<std::uint32_t>(j), first + static_cast<std::uint32_t>(j + 1));
    }

    // A flat ring between two radii at height y, both faces.
    void Annulus(float y, float inner, float outer, int segments) {
        for (float facing : {1.0f, -1.0f}) {
            const std::uint32_t first = static_cast<std::uint32_t>(_m.vertices.size());
            for (int j = 0; j <= segments; ++j) {
                const float a = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
                const float c = std::cos(a), s = std::sin(a);
                Vertex({inner * c, y, inner * s}, {0, facing, 0}, {0, 0});
                Vertex({outer * c, y, outer * s}, {0, facing, 0}, {1, 0});
            }
            for (int j = 0; j < segments; ++j) {
                const std::uint32_t a = first + static_cast<std::uint32_t>(2 * j);
                Quad(a, a + 1, a + 3, a + 2);
            }
        }
    }

    // Applies a rotation and offset to the vertices added since `from`.
    void Move(std::size_t from, const Quat& q, const Vec3& offset) {
        for (std::size_t i = from; i < _m.vertices.size(); ++i) {
            _m.vertices[i].position = q * _m.vertices[i].position + offset;
            _m.vertices[i].normal = q * _m.vertices[i].normal;
        }
    }

private:
    MeshData& _m;
};

// An ellipse arc from the top (theta 0) down to `toTheta`, radii a across and b up,
// centred at height cy.
std::vector<ProfilePoint> EllipseArc(float a, float b, float cy, float fromTheta, float toTheta, int steps) {
    std::vector<ProfilePoint> out;
    for (int i = 0; i <= steps; ++i) {
        const float t = fromTheta + (toTheta - fromTheta) * static_cast<float>(i) / static_cast<float>(steps);
        const float s = std::sin(t), c = std::cos(t);
        out.push_back({a * s, cy + b * c, s / a, c / b, 1 - static_cast<float>(i) / static_cast<float>(steps)});
    }
    return out;
}

// Steps and segments a level of detail: full, low, tiny.
int Pick(MeshDetail d, int full, int low, int tiny) {
    return d == MeshDetail::Full ? full : d == MeshDetail::Low ? low : tiny;
}

// Segment counts are multiples of four, so the extremes along x and z are vertices.
// The tiny level is four-sided, for things about a pixel or a shadow texel thick; ends
// keep their rings, so limbs keep their length.
void Sphere(Builder& b, MeshDetail d) {
    b.Lathe(EllipseArc(0.5f, 0.5f, 0, 0, kPi, Pick(d, 12, 6, 4)), Pick(d, 20, 8, 4));
}

void Capsule(Builder& b, MeshDetail d) {
    // Caps a quarter of the height each, so the whole fills a 1 x 1 collider box.
    auto top = EllipseArc(0.5f, 0.25f, 0.25f, 0, kPi / 2, Pick(d, 5, 2, 2));
    auto bottom = EllipseArc(0.5f, 0.25f, -0.25f, kPi / 2, kPi, Pick(d, 5, 2, 2));
    top.insert(top.end(), bottom.begin(), bottom.end());
    b.Lathe(top, Pick(d, 16, 8, 4));
}

void Cylinder(Builder& b, float radius, float halfHeight, int segments) {
    b.Lathe({{radius, halfHeight, 1, 0, 1}, {radius, -halfHeight, 1, 0, 0}}, segments);
    b.Disc(halfHeight, radius, 1, segments);
    b.Disc(-halfHeight, radius, -1, segments);
}

void Plane(Builder& b) {
    const std::uint32_t a = b.Vertex({-0.5f, 0, -0.5f}, {0, 1, 0}, {0, 0});
    const std::uint32_t c = b.Vertex({0.5f, 0, -0.5f}, {0, 1, 0}, {1, 0});
    const std::uint32_t d = b.Vertex({0.5f, 0, 0.5f}, {0, 1, 0}, {1, 1});
    const std::uint32_t e = b.Vertex({-0.5f, 0, 0.5f}, {0, 1, 0}, {0, 1});
    b.Quad(a, c, d, e);
}

void Zone(Builder& b, MeshData& m) {
    // Built about y as a lathe, then turned so the tube's axis is local z.
    const std::size_t from = m.vertices.size();
    b.Lathe({{0.5f, 0.5f, 1, 0, 1}, {0.5f, -0.5f, 1, 0, 0}}, 64, 32);
    b.Move(from, glm::angleAxis(kPi / 2, kRight), Vec3(0));
}

void Helmet(Builder& b, MeshDetail d) {
    b.Lathe(EllipseArc(0.165f, 0.14f, -0.12f, 0, kPi / 2, Pick(d, 6, 3, 2)), Pick(d, 16, 8, 4));
    b.Annulus(-0.12f, 0.15f, 0.2f, Pick(d, 16, 8, 4));
}

void Coin(Builder& b, MeshData& m, MeshDetail d) {
    const std::size_t from = m.vertices.size();
    Cylinder(b, 0.25f, 0.025f, Pick(d, 20, 8, 4));
    b.Move(from, glm::angleAxis(kPi / 2, kRight), Vec3(0, 0.45f, 0));
}

void Gun(Builder& b) {
    b.Box({0, 0.03f, 0.2f}, {0.07f, 0.09f, 0.5f});     // body and barrel, to the muzzle
    b.Box({0, 0.0f, -0.12f}, {0.06f, 0.11f, 0.16f});   // stock
    b.Box({0, -0.1f, 0.15f}, {0.05f, 0.13f, 0.06f});   // grip
    b.Box({0, -0.1f, 0.27f}, {0.045f, 0.12f, 0.07f});  // magazine
    b.Box({0, 0.09f, 0.22f}, {0.02f, 0.03f, 0.1f});    // sight
}

// ---- recipe parts, each built about the origin at unit size, then placed.

// A tube along z from -0.5 to 0.5, radius 0.5 at the back and 0.5 * taper at the front.
void UnitTube(Builder& b, float taper, int segments) {
    const float r0 = 0.5f, r1 = 0.5f * taper;
    const float slope = r0 - r1;  // over a length of 1: how far the side leans in
    const std::uint32_t first = static_cast<std::uint32_t>(b.VertexCount());
    for (int j = 0; j <= segments; ++j) {
        // Started half a step round, so four sides make a square standing on a face.
        const float a = 2 * kPi * (static_cast<float>(j) + 0.5f) / static_cast<float>(segments);
        const float c = std::cos(a), s = std::sin(a);
        const Vec3 n(c, s, slope);
        b.Vertex({r0 * c, r0 * s, -0.5f}, n, {0, 0});
        b.Vertex({r1 * c, r1 * s, 0.5f}, n, {0, 0});
    }
    for (int j = 0; j < segments; ++j) {
        const std::uint32_t a = first + static_cast<std::uint32_t>(2 * j);
        b.Quad(a, a + 2, a + 3, a + 1);
    }
    for (const auto& [z, r, facing] : {std::tuple{-0.5f, r0, -1.0f}, std::tuple{0.5f, r1, 1.0f}}) {
        if (r <= 1e-4f) continue;
        const std::uint32_t centre = b.Vertex({0, 0, z}, {0, 0, facing}, {0, 0});
        const std::uint32_t ring = static_cast<std::uint32_t>(b.VertexCount());
        for (int j = 0; j <= segments; ++j) {
            const float a = 2 * kPi * (static_cast<float>(j) + 0.5f) / static_cast<float>(segments);
            b.Vertex({r * std::cos(a), r * std::sin(a), z}, {0, 0, facing}, {0, 0});
        }
        for (int j = 0; j < segments; ++j)
            b.Triangle(centre, ring + static_cast<std::uint32_t>(j), ring + static_cast<std::uint32_t>(j + 1));
    }
}

// A unit box whose height falls from 1 at +z to `taper` at -z, its bottom at -0.5.
void UnitWedge(Builder& b, float taper) {
    const float yb = -0.5f, yFront = 0.5f, yBack = -0.5f + taper;
    // Corners: x side (-/+), z end (back/front), bottom/top.
    auto corner = [&](int x, int z, int top) {
        return Vec3(x ? 0.5f : -0.5f, top ? (z ? yFront : yBack) : yb, z ? 0.5f : -0.5f);
    };
    const Vec3 middle(0, yb + 0.25f * (1 + taper), 0);  // inside, whatever the taper
    auto face = [&](Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
        Vec3 n = NormalizedOrZero(glm::cross(p1 - p0, p2 - p0) + glm::cross(p2 - p0, p3 - p0));
        if (glm::dot(n, (p0 + p1 + p2 + p3) * 0.25f - middle) < 0) n = -n;  // outward
        b.Quad(b.Vertex(p0, n, {0, 0}), b.Vertex(p1, n, {0, 0}), b.Vertex(p2, n, {0, 0}), b.Vertex(p3, n, {0, 0}));
    };
    face(corner(0, 0, 0), corner(1, 0, 0), corner(1, 1, 0), corner(0, 1, 0));  // bottom
    face(corner(0, 0, 1), corner(0, 1, 1), corner(1, 1, 1), corner(1, 0, 1));  // top, sloped
    face(corner(0, 1, 0), corner(1, 1, 0), corner(1, 1, 1), corner(0, 1, 1));  // front
    face(corner(0, 0, 0), corner(0, 0, 1), corner(1, 0, 1), corner(1, 0, 0));  // back
    face(corner(0, 0, 0), corner(0, 1, 0), corner(0, 1, 1), corner(0, 0, 1));  // left
    face(corner(1, 0, 0), corner(1, 0, 1), corner(1, 1, 1), corner(1, 1, 0));  // right
}

void RecipePart(Builder& b, MeshData& m, const MeshPart& part, MeshDetail d) {
    const std::size_t from = m.vertices.size();
    switch (part.shape) {
        case MeshShape::Box: b.Box(Vec3(0), Vec3(1)); break;
        case MeshShape::Tube: UnitTube(b, part.taper, Pick(d, 12, 6, 4)); break;
        case MeshShape::Wedge: UnitWedge(b, part.taper); break;
        case MeshShape::Ball: b.Lathe(EllipseArc(0.5f, 0.5f, 0, 0, kPi, Pick(d, 8, 4, 2)), Pick(d, 12, 6, 4)); break;
    }
    // Scaled, turned and moved; normals by the inverse scale so slanted faces stay lit
    // as they face.
    const Quat q = QuatFromEuler(part.rotation);
    const Vec2 uv(ToneU(part.tone), 0.5f);
    for (std::size_t i = from; i < m.vertices.size(); ++i) {
        MeshVertex& v = m.vertices[i];
        v.position = q * (v.position * part.size) + part.position;
        v.normal = NormalizedOrZero(q * (v.normal / part.size));
        v.uv = uv;
    }
}

constexpr std::array<std::string_view, 10> kNames = {"box",  "sphere", "capsule", "cylinder", "plane",
                                                     "dome", "zone",   "coin",    "helmet",   "gun"};
}  // namespace

std::span<const std::string_view> PrimitiveMeshNames() { return kNames; }

void BuildRecipeMesh(const MeshRecipe& recipe, MeshData& out, MeshDetail detail) {
    out = MeshData{};
    Builder b(out);
    for (const MeshPart& part : recipe.parts) RecipePart(b, out, part, detail);
    for (const MeshVertex& v : out.vertices) out.boundingRadius = std::max(out.boundingRadius, glm::length(v.position));
}

bool HasLowDetail(std::string_view name) {
    return name == "sphere" || name == "capsule" || name == "cylinder" || name == "dome" || name == "coin" ||
           name == "helmet";
}

bool BuildPrimitiveMesh(std::string_view name, MeshData& out, MeshDetail detail) {
    out = MeshData{};
    Builder b(out);
    const MeshDetail d = detail;
    if (name == "box") b.Box(Vec3(0), Vec3(1));
    else if (name == "sphere") Sphere(b, d);
    else if (name == "capsule") Capsule(b, d);
    else if (name == "cylinder") Cylinder(b, 0.5f, 0.5f, Pick(d, 20, 8, 4));
    else if (name == "plane") Plane(b);
    else if (name == "dome") {
        b.Lathe(EllipseArc(1.5f, 0.9f, -0.3f, 0, kPi * 0.45f, Pick(d, 8, 3, 2)), Pick(d, 20, 12, 8));
        out.doubleSided = true;
    } else if (name == "zone") {
        Zone(b, out);
        out.doubleSided = true;
        out.unlit = true;
    } else if (name == "coin") Coin(b, out, d);
    else if (name == "helmet") {
        Helmet(b, d);
        out.doubleSided = true;
    } else if (name == "gun") Gun(b);
    else return false;
    for (const MeshVertex& v : out.vertices) out.boundingRadius = std::max(out.boundingRadius, glm::length(v.position));
    return true;
}

}  // namespace engine::render_internal
