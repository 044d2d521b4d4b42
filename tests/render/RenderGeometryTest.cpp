// The renderer's CPU-side data: every named mesh builds with outward winding and unit
// normals at the size content assumes (the zone an open tube of radius 0.5 along z),
// textures build by name, instances group into one batch per mesh, texture and blend
// with see-through ones last and far to near, and the sun's shadow box holds the view.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/internal/InstanceBatches.h"
#include "engine/render/internal/PrimitiveMeshes.h"
#include "engine/render/internal/ProceduralTextures.h"
#include "engine/render/internal/ShadowMap.h"

namespace render_tests {
namespace {

using namespace engine::render_internal;
using engine::Vec3;
using engine::Vec4;

// Checks that hold for any mesh, whatever its shape. A failed ASSERT returns from this helper
// only, so the calling test goes on to its next mesh.
void ExpectWellFormed(const MeshData& m) {
    // An empty mesh would pass the loops below without a single check.
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    EXPECT_GT(m.boundingRadius, 0);
    for (const MeshVertex& v : m.vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
        // The radius is taken about the mesh's origin, and a vertex outside it would let the mesh
        // be treated as smaller than it is.
        EXPECT_LE(glm::length(v.position), m.boundingRadius + 1e-5f);
    }
    int inward = 0;
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        // Comes before the vertices are read, since an index past the end would read outside the
        // array.
        ASSERT_LT(std::max({m.indices[i], m.indices[i + 1], m.indices[i + 2]}), m.vertices.size());
        const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
        const Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // The winding's normal must lie on the same side as the sum of the three vertex normals.
        // Zero counts as wrong, which also catches triangles without area.
        inward += glm::dot(face, a.normal + b.normal + c.normal) <= 0;
    }
    EXPECT_EQ(inward, 0);
}

// Takes the names from the list itself, so a mesh added there is covered at all three details
// without a change here.
TEST(PrimitiveMeshes, EveryNamedMeshBuildsWoundOutwardWithUnitNormals) {
    for (std::string_view name : PrimitiveMeshNames()) {
        for (MeshDetail detail : {MeshDetail::Full, MeshDetail::Low, MeshDetail::Tiny}) {
            SCOPED_TRACE(::testing::Message() << name << " at detail " << static_cast<int>(detail));
            MeshData m;
            ASSERT_TRUE(BuildPrimitiveMesh(name, m, detail));
            ExpectWellFormed(m);
        }
    }
    MeshData m;
    // An unknown name has to be reported by the return value.
    EXPECT_FALSE(BuildPrimitiveMesh("humanoid", m));
}

TEST(PrimitiveMeshes, EachLowerDetailHasFewerTrianglesInTheSameBounds) {
    int rounded = 0;
    for (std::string_view name : PrimitiveMeshNames()) {
        // Meshes without coarser versions would fail the triangle comparison, so they are skipped
        // and the rest counted.
        if (!HasLowDetail(name)) continue;
        ++rounded;
        auto bounds = [](const MeshData& m) {
            Vec3 lo(1e9f), hi(-1e9f);
            for (const MeshVertex& v : m.vertices) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
            }
            return std::pair{lo, hi};
        };
        const std::pair<MeshDetail, MeshDetail> steps[] = {{MeshDetail::Full, MeshDetail::Low},
                                                           {MeshDetail::Low, MeshDetail::Tiny}};
        for (const auto& [finer, coarser] : steps) {
            SCOPED_TRACE(::testing::Message() << name << " from detail " << static_cast<int>(finer));
            MeshData fine, coarse;
            ASSERT_TRUE(BuildPrimitiveMesh(name, fine, finer));
            ASSERT_TRUE(BuildPrimitiveMesh(name, coarse, coarser));
            // The coarser mesh must have under two thirds of the finer one's indices, compared in
            // whole numbers: 300 indices need fewer than 200 at the next step. A saving smaller
            // than that fails.
            EXPECT_LT(coarse.indices.size() * 3, fine.indices.size() * 2);
            const auto [flo, fhi] = bounds(fine);
            const auto [clo, chi] = bounds(coarse);
            // The corners may move by a millimetre at most, so an object does not visibly change
            // size when its detail changes.
            EXPECT_LT(glm::distance(flo, clo), 1e-3f);
            EXPECT_LT(glm::distance(fhi, chi), 1e-3f);
            // A change here would make back faces appear or vanish with the detail.
            EXPECT_EQ(fine.doubleSided, coarse.doubleSided);
        }
    }
    // Guards against a test that checks nothing: were HasLowDetail to return false for each name,
    // the loop would skip them all and pass.
    EXPECT_GE(rounded, 4);
}

TEST(PrimitiveMeshes, SizesAreWhatTheContentScalesAssume) {
    struct Case {
        const char* name;
        Vec3 lo, hi;
    };
    // A mesh one unit across makes an object's scale its size: a box scaled by 3 is 3 wide. The
    // plane has no thickness and lies at y = 0.
    const Case cases[] = {
        {"box", Vec3(-0.5f), Vec3(0.5f)},
        {"sphere", Vec3(-0.5f), Vec3(0.5f)},
        {"capsule", Vec3(-0.5f), Vec3(0.5f)},
        {"cylinder", Vec3(-0.5f), Vec3(0.5f)},
        {"plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {"zone", Vec3(-0.5f), Vec3(0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshData m;
        ASSERT_TRUE(BuildPrimitiveMesh(c.name, m));
        Vec3 lo(1e9f), hi(-1e9f);
        for (const MeshVertex& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        EXPECT_LT(glm::distance(lo, c.lo), 1e-3f);
        EXPECT_LT(glm::distance(hi, c.hi), 1e-3f);
    }
    // The zone: every vertex on the radius-0.5 circle about z, its normal pointing out
    // from the axis, seen from both sides and not lit.
    MeshData zone;
    ASSERT_TRUE(BuildPrimitiveMesh("zone", zone));
    EXPECT_TRUE(zone.doubleSided);
    EXPECT_TRUE(zone.unlit);
    for (const MeshVertex& v : zone.vertices) {
        // hypot leaves out z, so this is the distance from the axis and holds along the whole
        // length.
        EXPECT_NEAR(std::hypot(v.position.x, v.position.y), 0.5f, 1e-4f);
        EXPECT_NEAR(v.normal.z, 0, 1e-5f);
        // Against the vertex's own direction from the axis, so a normal pointing into the tube
        // gives a negative result.
        EXPECT_GT(glm::dot(v.normal, Vec3(v.position.x, v.position.y, 0)), 0);
    }
    // The gun (the default weapon picture) keeps its muzzle at z = 0.45.
    MeshData gun;
    ASSERT_TRUE(BuildPrimitiveMesh("gun", gun));
    // Starts behind the expected muzzle, so the result has to come from a vertex.
    float front = -1;
    for (const MeshVertex& v : gun.vertices) front = std::max(front, v.position.z);
    EXPECT_NEAR(front, 0.45f, 1e-4f);
}

TEST(ProceduralTextures, BuildByNameAndTheZoneStripesAreSeeThroughAndVary) {
    for (std::string_view name : ProceduralTextureNames()) {
        SCOPED_TRACE(std::string(name));
        TextureImage t;
        ASSERT_TRUE(BuildProceduralTexture(name, t));
        EXPECT_GT(t.width, 0);
        // Four bytes a pixel with no padding between rows.
        EXPECT_EQ(t.rgba.size(), static_cast<std::size_t>(t.width * t.height * 4));
    }
    TextureImage stripes, white;
    ASSERT_TRUE(BuildProceduralTexture("zone_stripes", stripes));
    ASSERT_TRUE(BuildProceduralTexture("white", white));
    EXPECT_TRUE(stripes.translucent);
    EXPECT_FALSE(white.translucent);
    std::uint8_t lo = 255, hi = 0;
    // Starts at byte 3 and steps by 4, so only alpha is read.
    for (std::size_t i = 3; i < stripes.rgba.size(); i += 4) {
        lo = std::min(lo, stripes.rgba[i]);
        hi = std::max(hi, stripes.rgba[i]);
    }
    // The bytes are widened to int before the subtraction, so it cannot wrap round. The stripes
    // need alpha values more than 100 apart, or they would not show.
    EXPECT_GT(hi - lo, 100);
    TextureImage none;
    EXPECT_FALSE(BuildProceduralTexture("no_such_texture", none));
}

TEST(InstanceBatches, OneBatchPerMeshTextureAndBlendSeeThroughLastFarToNear) {
    InstanceBatches b;
    // Stores the distance as the z of the model matrix's translation, so an instance can still be
    // recognised after it has been sorted.
    auto at = [](float z) {
        InstanceData d;
        d.model[3] = Vec4(0, 0, z, 1);
        return d;
    };
    // Two meshes, two textures, opaque and see-through, interleaved.
    const struct {
        BatchKey key;
        float distance;
    } adds[] = {
        {{1, 0, false}, 5}, {{2, 0, false}, 3}, {{1, 0, true}, 10}, {{1, 0, false}, 8}, {{1, 1, false}, 2},
        {{2, 0, true}, 30}, {{1, 0, true}, 40}, {{1, 0, true}, 20}, {{2, 0, false}, 1},
    };
    for (int frame = 0; frame < 2; ++frame) {  // and again after Clear, on the kept storage
        b.Clear();
        for (const auto& a : adds) b.Add(a.key, at(a.distance), a.distance);
        // Batches and instances are read only after Finish, once everything has been added.
        b.Finish();
        SCOPED_TRACE(frame);
        ASSERT_EQ(b.Batches().size(), 5u);
        EXPECT_EQ(b.InstanceCount(), std::size(adds));
        std::uint32_t next = 0;
        bool seenClear = false;
        for (const Batch& batch : b.Batches()) {
            // Each batch must start where the one before it ended, as a draw takes a single run of
            // instances.
            EXPECT_EQ(batch.first, next);  // laid out back to back
            next += batch.count;
            if (batch.key.transparent) seenClear = true;
            else EXPECT_FALSE(seenClear) << "an opaque batch after a see-through one";
        }
        // See-through: the batch reaching farthest first, instances far to near within.
        const auto batches = b.Batches();
        // The three opaque batches take places 0 to 2. Mesh 1 then leads because it reaches 40
        // against 30; a batch is placed by its farthest instance alone, so its instance at 10
        // still comes before mesh 2 at 30.
        EXPECT_EQ(batches[3].key.mesh, 1);
        EXPECT_FLOAT_EQ(batches[3].farthest, 40);
        EXPECT_EQ(batches[4].key.mesh, 2);
        const auto inst = b.Instances();
        EXPECT_EQ(inst[batches[3].first].model[3].z, 40);
        EXPECT_EQ(inst[batches[3].first + 1].model[3].z, 20);
        EXPECT_EQ(inst[batches[3].first + 2].model[3].z, 10);
    }
}

TEST(InstanceBatches, ShadowedOpaqueBatchesComeFirstAndEachDepthRangeIsABatchOfItsOwn) {
    // The renderer draws the batches with shadow lookups first (the first to sample the
    // shadow map waits for all before it) and switches clip matrices by depth range.
    InstanceBatches b;
    // After mesh and texture come see-through, shadowed and depth range. The keys are added out of
    // order, and the first and last are equal.
    const BatchKey keys[] = {
        {1, 0, false, false, DepthRange::Whole},
        {1, 0, false, true, DepthRange::UpToShadowReach},
        {2, 0, false, true, DepthRange::Whole},
        {1, 0, false, false, DepthRange::BeyondShadowReach},
        {1, 0, true, true, DepthRange::Whole},
        {1, 0, false, true, DepthRange::Whole},
        {1, 0, false, false, DepthRange::Whole},
    };
    // The same distance for each, so the order that comes out is due to the keys.
    for (const BatchKey& k : keys) b.Add(k, InstanceData{}, 1);
    b.Finish();
    const auto batches = b.Batches();
    ASSERT_EQ(batches.size(), 6u);  // the two unshadowed whole-range keys of mesh 1 share one
    bool seenUnshadowed = false;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const BatchKey& k = batches[i].key;
        SCOPED_TRACE(i);
        // The see-through key is shadowed as well, yet must not join the shadowed ones in front:
        // blending decides before shadowing does.
        if (k.transparent) {
            EXPECT_EQ(i, batches.size() - 1) << "see-through last";
            continue;
        }
        // Once an unshadowed opaque batch has been seen, no shadowed one may follow.
        if (!k.shadowed) seenUnshadowed = true;
        else EXPECT_FALSE(seenUnshadowed) << "a shadowed batch after an unshadowed one";
        // One batch per mesh, texture, shadowing and range.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(batches[j].key.Packed(), k.Packed());
    }
}

// A camera high above the ground and looking down, with the sun at a slant to it, so the fitted
// box lines up with neither the view nor the world's axes.
TEST(ShadowFit, TheSunsBoxHoldsTheViewAndTheCastersTowardTheSun) {
    engine::CameraView v;
    v.position = {0, 32, -34};
    v.rotation = engine::QuatFromEuler({42, 0, 0});
    v.nearClip = 0.3f;
    v.farClip = 200;
    v.width = 1280;
    v.height = 720;
    // The direction the light travels, so going towards the sun means subtracting it.
    const Vec3 sun = engine::QuatFromEuler({50, -30, 0}) * engine::kForward;
    const engine::Mat4 m = FitDirectionalShadow(v, sun, 70, 2048);
    auto inside = [&m](const Vec3& p) {
        // The shadow projection has no perspective, so w stays 1 and clip coordinates can be
        // compared without dividing. The extra 0.001 allows for rounding at corners that lie right
        // on the box's side.
        const Vec4 c = m * Vec4(p, 1);
        return std::abs(c.x) <= 1.001f && std::abs(c.y) <= 1.001f && std::abs(c.z) <= 1.001f;
    };
    // Corners of the view cut at the shadow distance of 70, not at the far clip of 200.
    for (const Vec3& c : engine::FrustumCorners(v, v.nearClip, 70)) {
        EXPECT_TRUE(inside(c));
        // The same corner moved 60 towards the sun: something there is outside the view but can
        // still cast a shadow into it.
        EXPECT_TRUE(inside(c - sun * 60.0f)) << "a caster between the sun and the view is cut off";
    }
    // 190 ahead is in view but well past 70. A box stretched over the whole view would pass the
    // checks above and spread the shadow map's texels too thin.
    EXPECT_FALSE(inside(v.position + v.Forward() * 190.0f)) << "the box is not fitted to the shadow distance";
}

}  // namespace
}  // namespace render_tests
