// Meshes put together from parts: each shape, however turned and tapered, is a closed
// surface of the volume its size says, facing outward, inside its box, its vertices on
// its tone's band of the tone texture; parts join in order; fewer sides further away.
// And recipes read back from what they write, refusing what they cannot use.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Recipe.h"
#include "engine/render/MeshRecipe.h"
#include "engine/render/internal/PrimitiveMeshes.h"
#include "engine/render/internal/ProceduralTextures.h"

namespace render_tests {
namespace {

using namespace engine::render_internal;
using engine::MeshPart;
using engine::MeshRecipe;
using engine::MeshShape;
using engine::MeshTone;
using engine::Vec3;

constexpr float kPi = 3.14159265f;

// Volume enclosed, by the divergence theorem over the triangles (about `centre`):
// positive for a closed surface wound outward.
float Volume(const MeshData& m, const Vec3& centre) {
    double v = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const Vec3 a = m.vertices[m.indices[i]].position - centre, b = m.vertices[m.indices[i + 1]].position - centre,
                   c = m.vertices[m.indices[i + 2]].position - centre;
        // a·(b×c)/6 is the signed volume of the tetrahedron from the centre to this triangle. Over
        // a closed surface the total is the same for any centre, so a missing face or a flipped
        // one shows up as a wrong volume.
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(v);
}

// Seven shapes times four rotations give 28 single-part meshes. Each is compared with a formula
// for its volume, then its vertices are taken back to the part's own frame, where the limits are
// simple, and last its triangles are checked for winding.
TEST(RecipeMeshes, EachShapeIsAClosedOutwardSurfaceOfItsVolumeInsideItsBox) {
    struct Case {
        const char* name;
        MeshShape shape;
        float taper;
        float volume;  // of the shape at size (0.2, 0.1, 0.4), before facets
        float facets;  // the faceted solid's share of it at full detail
    };
    // The three sizes differ, so a shape built with two axes swapped fails the extent checks below
    // even though its volume would be right.
    const float sx = 0.2f, sy = 0.1f, sz = 0.4f;
    // A twelve-sided tube's cross-section is 3 r^2 of the circle's pi r^2.
    const float tube = 3 / kPi;
    // A tube's front end is its back end scaled by the taper t, so its volume is pi/12 * (1 + t +
    // t^2) of the box: pi/4 at t = 1, and pi/12 at t = 0, a cone. A wedge has the mean of its two
    // end heights, so taper 0.3 gives 0.65 of the box.
    const Case cases[] = {
        {"box", MeshShape::Box, 1, sx * sy * sz, 1},
        {"tube", MeshShape::Tube, 1, kPi / 4 * sx * sy * sz, tube},
        {"cone", MeshShape::Tube, 0, kPi / 12 * sx * sy * sz, tube},
        {"flared tube", MeshShape::Tube, 1.6f, kPi / 12 * sx * sy * sz * (1 + 1.6f + 1.6f * 1.6f), tube},
        {"wedge", MeshShape::Wedge, 0.3f, sx * sy * sz * (1 + 0.3f) / 2, 1},
        {"tall-backed wedge", MeshShape::Wedge, 1.8f, sx * sy * sz * (1 + 1.8f) / 2, 1},
        {"ball", MeshShape::Ball, 1, kPi / 6 * sx * sy * sz, 0.9f},
    };
    for (const Case& c : cases)
        for (const Vec3& rotation : {Vec3(0), Vec3(30, 45, 10), Vec3(0, 0, 180), Vec3(-12, 90, 0)}) {
            SCOPED_TRACE(std::string(c.name) + " turned " + std::to_string(rotation.x) + ", " +
                         std::to_string(rotation.y) + ", " + std::to_string(rotation.z));
            MeshPart part;
            part.shape = c.shape;
            part.taper = c.taper;
            // Away from the origin, so a part turned about the origin instead of about its own
            // centre lands in the wrong place and fails the checks in its own frame.
            part.position = Vec3(0.1f, -0.3f, 0.5f);
            part.size = Vec3(sx, sy, sz);
            part.rotation = rotation;
            part.tone = MeshTone::Metal;
            MeshData m;
            BuildRecipeMesh(MeshRecipe{{part}}, m);
            ASSERT_FALSE(m.indices.empty());
            // The tolerance is 6% of the smooth volume, not of the faceted one. For the ball that
            // accepts shares from 0.84 to 0.96 of the true ellipsoid, as its 0.9 is a round
            // figure.
            EXPECT_NEAR(Volume(m, part.position), c.volume * c.facets, c.volume * 0.06f);

            // In the part's own frame: inside its box, reaching out along each axis.
            const engine::Quat inverse = glm::inverse(engine::QuatFromEuler(rotation));
            // Start beyond any real vertex, so the first one sets both corners.
            Vec3 lo(1e9f), hi(-1e9f);
            for (const MeshVertex& v : m.vertices) {
                // Undoes the build in reverse order: the position comes off first, then the
                // rotation.
                const Vec3 local = inverse * (v.position - part.position);
                lo = glm::min(lo, local);
                hi = glm::max(hi, local);
                // A tapered tube's sides lean: their normals tilt towards the narrow end.
                const Vec3 n = inverse * v.normal;
                // End caps face along z and are left out by the 0.99 limit. For the cone 1 - taper
                // is 1, so side normals need a positive z; for the flared tube it is -0.6, so they
                // need a negative one.
                if (c.shape == MeshShape::Tube && c.taper != 1 && std::abs(n.z) < 0.99f) {
                    EXPECT_GT(n.z * (1 - c.taper), 0) << "a side normal leaning the wrong way";
                }
                EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
                EXPECT_FLOAT_EQ(v.uv.x, engine::ToneU(MeshTone::Metal));
            }
            // Half-extents the vertices may not pass. The flared tube widens them by 1.6 on each
            // axis, which is looser than needed along z. The wedge of taper 1.8 may rise to 0.1 *
            // 1.3 = 0.13 above its centre, which is its 0.05 bottom half plus the extra height.
            Vec3 half = part.size * 0.5f;
            if (c.shape == MeshShape::Tube) half *= std::max(1.0f, c.taper);  // a flared front
            if (c.shape == MeshShape::Wedge) half.y = part.size.y * std::max(0.5f, c.taper - 0.5f);  // a tall back
            // Half of what the shape should span, the lower limit that goes with `half`. It stops
            // a shape that is too small from passing just because it fits in the box; the
            // tall-backed wedge has to span close to 0.18 in y.
            const Vec3 reach = part.size * (c.shape == MeshShape::Wedge ? Vec3(0.5f, std::max(1.0f, c.taper) / 2, 0.5f)
                                                                        : Vec3(0.5f));
            for (int a = 0; a < 3; ++a) {
                EXPECT_LE(hi[a], half[a] + 1e-4f) << "axis " << a;
                EXPECT_GE(lo[a], -half[a] - 1e-4f) << "axis " << a;
                // 15% of slack, because the flat facets of a round shape need not touch its box on
                // each axis.
                EXPECT_GT(hi[a] - lo[a], 2 * reach[a] * 0.85f) << "axis " << a;
            }
            // Every face looks away from the inside: the solids are convex, so from the
            // part's centre (the wedge's middle is lower down).
            const Vec3 inside = part.position + engine::QuatFromEuler(rotation) *
                                                    Vec3(0, c.shape == MeshShape::Wedge ? -sy * 0.2f : 0, 0);
            // Two separate checks on the winding: `inward` compares it with a point inside the
            // solid, `disagreeing` with the stored normals. A mesh with both winding and normals
            // flipped would pass the second but not the first.
            int inward = 0, disagreeing = 0;
            for (std::size_t i = 0; i < m.indices.size(); i += 3) {
                const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                                 &cc = m.vertices[m.indices[i + 2]];
                // Left unnormalised, since only the sign of the dot products matters. A triangle
                // without area gives zero, and the <= 0 tests count it as a failure too.
                const Vec3 face = glm::cross(b.position - a.position, cc.position - a.position);
                inward += glm::dot(face, (a.position + b.position + cc.position) / 3.0f - inside) <= 0;
                disagreeing += glm::dot(face, a.normal + b.normal + cc.normal) <= 0;
            }
            EXPECT_EQ(inward, 0);
            EXPECT_EQ(disagreeing, 0);
        }
}

TEST(RecipeMeshes, PartsJoinInOrderAndRoundOnesHaveFewerSidesFurtherAway) {
    // The body runs along z from -0.1 to 0.3 and the barrel from 0.3 to 0.6, so they meet end to
    // end. Different tones let the test tell whose vertex is whose.
    MeshPart body{MeshShape::Box, Vec3(0, 0, 0.1f), Vec3(0.05f, 0.08f, 0.4f), Vec3(0), MeshTone::Paint, 1};
    MeshPart barrel{MeshShape::Tube, Vec3(0, 0.02f, 0.45f), Vec3(0.02f, 0.02f, 0.3f), Vec3(0), MeshTone::Dark, 1};
    MeshData one, both;
    BuildRecipeMesh(MeshRecipe{{body}}, one);
    BuildRecipeMesh(MeshRecipe{{body, barrel}}, both);
    // Must hold before the loop below, which takes vertices past the body's count to be the
    // barrel's.
    ASSERT_GT(both.vertices.size(), one.vertices.size());
    for (std::size_t i = 0; i < both.vertices.size(); ++i)
        EXPECT_FLOAT_EQ(both.vertices[i].uv.x, engine::ToneU(i < one.vertices.size() ? MeshTone::Paint : MeshTone::Dark));
    float front = 0;
    for (const MeshVertex& v : both.vertices) front = std::max(front, v.position.z);
    // The barrel's centre at 0.45 plus half its length of 0.3.
    EXPECT_NEAR(front, 0.6f, 1e-5f);
    // The radius is measured from the mesh's origin, not from the middle of its bounds: the far
    // rim of the barrel is about 0.6 away, while the body's corners reach only about 0.3.
    EXPECT_NEAR(both.boundingRadius, glm::length(Vec3(0.01f, 0.02f, 0.6f)), 1e-3f);

    // One more than the full count, so the first pass accepts an equal mesh and each later one has
    // to be strictly smaller than the one before.
    std::size_t last = both.indices.size() + 1;
    for (MeshDetail d : {MeshDetail::Full, MeshDetail::Low, MeshDetail::Tiny}) {
        MeshData m;
        BuildRecipeMesh(MeshRecipe{{body, barrel}}, m, d);
        EXPECT_LT(m.indices.size(), last);
        last = m.indices.size();
        // A coarser mesh has to keep its radius, so whatever relies on the bounds gets the same
        // answer at each detail.
        EXPECT_NEAR(m.boundingRadius, both.boundingRadius, 1e-3f);
    }
}

TEST(RecipeMeshes, TheToneTextureHasEachTonesShadeWhereItsVerticesSample) {
    TextureImage t;
    ASSERT_TRUE(BuildProceduralTexture(engine::kToneTexture, t));
    EXPECT_FALSE(t.translucent);
    // Above any shade, so Paint, whose shade is 1, passes the first comparison.
    float previous = 2;
    // The index is cast straight to a tone, so the names must stand in the order of the enum's
    // values.
    for (std::size_t i = 0; i < engine::MeshToneNames().size(); ++i) {
        const auto tone = static_cast<MeshTone>(i);
        // Turns the texture coordinate into the column of the texel it falls in.
        const int x = static_cast<int>(engine::ToneU(tone) * static_cast<float>(t.width));
        // First, middle and last row: a tone's shade must not change along v, as it is chosen by u
        // alone.
        for (int y : {0, t.height / 2, t.height - 1}) {
            const std::uint8_t* p = &t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4];
            // One step of 255 is allowed for rounding the shade to a byte.
            EXPECT_NEAR(p[0], engine::ToneShade(tone) * 255, 1.0) << engine::MeshToneNames()[i];
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[1], p[2]);
        }
        // Paint keeps the colour, the others darken it, each darker than the last.
        EXPECT_LT(engine::ToneShade(tone), previous);
        previous = engine::ToneShade(tone);
    }
    EXPECT_EQ(engine::ToneShade(MeshTone::Paint), 1);
}

TEST(MeshRecipeJson, ARecipeReadsBackFromWhatItWritesAndRefusesWhatItCannotUse) {
    // The parts differ in shape, tone, rotation and taper, so a field that is dropped or taken
    // from the wrong part is noticed.
    const MeshRecipe recipe{{{MeshShape::Wedge, Vec3(0, 0.02f, -0.26f), Vec3(0.04f, 0.085f, 0.3f), Vec3(0, 0, 180),
                              MeshTone::Paint, 1.6f},
                             {MeshShape::Ball, Vec3(0, 0.06f, 0.6f), Vec3(0.05f), Vec3(0), MeshTone::Dark, 1}}};
    const MeshRecipe back = engine::ParseMeshRecipe(engine::MeshRecipeToJson(recipe), "f", "Mesh");
    ASSERT_EQ(back.parts.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.parts[i].shape, recipe.parts[i].shape);
        // Exact comparison on purpose: values such as 0.085 must come back from the JSON as the
        // very same floats.
        EXPECT_EQ(back.parts[i].position, recipe.parts[i].position);
        EXPECT_EQ(back.parts[i].size, recipe.parts[i].size);
        EXPECT_EQ(back.parts[i].rotation, recipe.parts[i].rotation);
        EXPECT_EQ(back.parts[i].tone, recipe.parts[i].tone);
        EXPECT_EQ(back.parts[i].taper, recipe.parts[i].taper);
    }
    using nlohmann::json;
    // Each message gives the source, the key, the part counted from zero and the field, so that an
    // author can find the spot. A bad vector component adds its own index: 20 in [1, 20, 1] is
    // reported as Size[1].
    const std::pair<const char*, const char*> bad[] = {
        {R"([])", "f: Mesh: expected an array of parts"},
        {R"([{"Size": [1, 1, 1]}])", "f: Mesh[0].Shape: missing"},
        {R"([{"Shape": "box", "Colour": [1, 0, 0]}])", "f: Mesh[0].Colour: unknown key"},
        {R"([{"Shape": "box"}, {"Shape": "box", "Position": [0, 1]}])", "f: Mesh[1].Position: expected an array of three numbers"},
        {R"([{"Shape": "tube", "Taper": -1}])", "f: Mesh[0].Taper: must be 0..4"},
        {R"([{"Shape": "box", "Size": [1, 20, 1]}])", "f: Mesh[0].Size[1]: must be above 0 and at most 10 metres"},
        {R"([{"Shape": 3}])", "f: Mesh[0].Shape: expected one of box, tube, wedge, ball"},
    };
    for (const auto& [text, message] : bad) {
        SCOPED_TRACE(text);
        try {
            engine::ParseMeshRecipe(json::parse(text), "f", "Mesh");
            // Reached only when the parser did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const engine::ContentError& e) {
            // rfind from position 0 tests for a prefix, so the message may go on after the
            // expected text.
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
}

}  // namespace
}  // namespace render_tests
