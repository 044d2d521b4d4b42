// Render components from content: a particle system's emission shape and radius, and a
// mesh renderer's texture tiling; bad values are logged and leave the defaults.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/render/RenderComponents.h"
#include "tests/support/TestWorld.h"

namespace render_tests {
namespace {

using engine::EmissionShape;
using engine::Vec2;

// Each case is written as template JSON, instantiated, and read back from the component, so the
// whole path from content to field is covered.
TEST(RenderComponentsFromContent, ParticleShapeAndRadius) {
    struct Case {
        const char* fields;
        EmissionShape shape;
        float radius;
        const char* error;  // a fragment of the logged line, or null
    };
    // A case without fields pins the defaults, Point and 0.5. The last two show that one bad value
    // costs only its own field: the sphere with radius -1 stays a sphere and keeps the default
    // radius.
    const Case cases[] = {
        {"", EmissionShape::Point, 0.5f, nullptr},
        {R"("Shape": "circle", "Radius": 0.5)", EmissionShape::Circle, 0.5f, nullptr},
        {R"("Shape": "sphere", "Radius": 2.5)", EmissionShape::Sphere, 2.5f, nullptr},
        {R"("Shape": "point")", EmissionShape::Point, 0.5f, nullptr},
        {R"("Shape": "cone")", EmissionShape::Point, 0.5f, "unknown value 'cone'"},
        {R"("Shape": "sphere", "Radius": -1)", EmissionShape::Sphere, 0.5f, "Radius: expected zero or more"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // A new world for each case, so nothing carries over from the one before.
        testing_support::TestWorld tw{{.withContent = false}};
        const std::string name = "Fx" + std::to_string(i++);
        std::string json = R"({"name": ")" + name + R"(", "components": [{"type": "ParticleSystem")";
        // The comma goes in only when fields follow; a trailing one would make the JSON invalid.
        if (*c.fields) json += std::string(", ") + c.fields;
        json += "}]}";
        tw.AddTemplate(json);
        // Has to exist before Instantiate, as errors logged while the component is filled in would
        // otherwise be missed.
        engine::LogCapture log;
        engine::SceneObject* o = tw.Instantiate(name);
        // Holds for the bad cases too: a value that cannot be used must not cost the object or its
        // component.
        ASSERT_NE(o, nullptr);
        const auto* ps = o->GetComponent<engine::ParticleSystem>();
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(ps->shape, c.shape);
        EXPECT_FLOAT_EQ(ps->radius, c.radius);
        // A good case must log no error that mentions the component, so a value that is accepted
        // but complained about fails as well.
        if (c.error) EXPECT_TRUE(log.Contains(c.error, engine::LogLevel::Error)) << c.error;
        else EXPECT_FALSE(log.Contains("ParticleSystem", engine::LogLevel::Error));
    }
}

TEST(RenderComponentsFromContent, MeshTextureScale) {
    struct Case {
        const char* fields;
        Vec2 scale;
    };
    // Without a scale the texture is laid once, {1, 1}. The last case sets a scale with no texture
    // named, and it must still reach the material.
    const Case cases[] = {
        {R"("Texture": "zone_stripes")", {1, 1}},
        {R"("Texture": "zone_stripes", "TextureScale": [19.625, 1])", {19.625f, 1}},
        {R"("TextureScale": [0.5, 2])", {0.5f, 2}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        testing_support::TestWorld tw{{.withContent = false}};
        const std::string name = "Wall" + std::to_string(i++);
        tw.AddTemplate(R"({"name": ")" + name + R"(", "components": [{"type": "MeshRenderer", )" + c.fields + "}]}");
        engine::SceneObject* o = tw.Instantiate(name);
        ASSERT_NE(o, nullptr);
        const engine::Material& m = *o->GetComponent<engine::MeshRenderer>()->SharedMaterial();
        EXPECT_EQ(m.GetTextureScale("_BaseMap"), c.scale);
        // The scale must not leak into the offset, which no case sets.
        EXPECT_EQ(m.GetTextureOffset("_BaseMap"), Vec2(0));
    }
}

// A line's points in world space: as given, or carried by its object when they are its
// own; a point set outside the list is refused and changes nothing.
TEST(RenderComponentsFromContent, LinePointsInWorldOrOwnSpace) {
    struct Case {
        const char* fields;
        engine::Vec3 second;  // the second point in world space, object at (10, 0, 0)
    };
    // The object stands at x = 10. Points are in world space unless told otherwise, so the first
    // line ignores that; the second adds it, and (0, 0, 5) becomes (10, 0, 5).
    const Case cases[] = {
        {R"("Positions": [[0, 0, 0], [0, 0, 5]])", {0, 0, 5}},
        {R"("Positions": [[0, 0, 0], [0, 0, 5]], "UseWorldSpace": false)", {10, 0, 5}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        testing_support::TestWorld tw{{.withContent = false}};
        const std::string name = "Line" + std::to_string(i++);
        tw.AddTemplate(R"({"name": ")" + name + R"(", "position": [10, 0, 0], "components": [{"type": "LineRenderer", )" +
                       c.fields + "}]}");
        engine::SceneObject* o = tw.Instantiate(name);
        ASSERT_NE(o, nullptr);
        auto* line = o->GetComponent<engine::LineRenderer>();
        ASSERT_NE(line, nullptr);
        // Fatal, because element 1 of the world positions is read just below.
        ASSERT_EQ(line->PositionCount(), 2);
        const auto world = line->WorldPositions();
        EXPECT_FLOAT_EQ(world[1].x, c.second.x);
        EXPECT_FLOAT_EQ(world[1].z, c.second.z);
        // Opened only now, so it sees just the refused call and not the loading before it.
        engine::LogCapture log;
        // With two points the valid indices are 0 and 1, so 2 is the first one outside. It must
        // not make the list grow.
        line->SetPosition(2, {1, 1, 1});
        EXPECT_TRUE(log.Contains("point 2 of 2", engine::LogLevel::Error));
        EXPECT_EQ(line->PositionCount(), 2);
    }
}

}  // namespace
}  // namespace render_tests
