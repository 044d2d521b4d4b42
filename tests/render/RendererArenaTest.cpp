// The renderer on the real content: one frame of the arena shoot-out is a picture
// (not blank), with the floor, the fighters, the HUD's texts and, looking up, the sky
// where the camera and the canvas put them; and the 60-character city stays within its draw-call budget because
// draw calls follow meshes, not characters.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"
#include "game/core/UIManager.h"
#include "game/ui/HUD.h"
#include "tests/render/RenderTestSupport.h"

namespace render_tests {
namespace {

class ContentScene : public GlTest {
protected:
    void Load(const std::string& scene) {
        // The floor and fighter checks need a match whose first seconds leave the
        // checked floor points clear of fallen fighters and chutes; not every seed does.
        StartWorld({.seed = 3, .withPhysics = true});
        engine::Log::SetQuiet(true);
        ASSERT_TRUE((*tw)->LoadSceneNow("Startup"));
        auto load = (*tw)->LoadSceneAsync(scene);
        // Loads are sliced over frames; the town takes a few dozen.
        for (int i = 0; i < 600 && !load->Done(); ++i) tw->Frame();
        ASSERT_TRUE(load->Done() && !load->Failed()) << scene;
    }

    // Draws the scene's canvases over the 3D frame, as the windowed game does.
    void WithInterface() {
        std::string error;
        ASSERT_TRUE(ui.Init(renderer->IsGles(), error)) << error;
        renderer->AddOverlayPass([this](const engine::OverlayContext& c) { ui.Draw((*tw).world(), c.view.width, c.view.height); });
    }
    engine::UiRenderer ui;

    struct Fighter {
        std::string name;
        Vec3 torso;
        Color body;
    };
    // Fighters on screen (every character root has an animator), with the colour
    // their torso is made in.
    std::vector<Fighter> Fighters() {
        std::vector<Fighter> out;
        for (engine::SceneObject* root : Characters()) {
            engine::Transform* torso = root->GetTransform().Find("Torso/Mesh");
            auto* mr = torso ? torso->Object().GetComponent<engine::MeshRenderer>() : nullptr;
            if (!mr) continue;
            const Vec3 s = engine::WorldToScreen(View(), torso->Position());
            if (s.z <= 0 || s.x < 8 || s.y < 8 || s.x > kWidth - 8 || s.y > kHeight - 8) continue;
            out.push_back({root->Name(), torso->Position(), mr->SharedMaterial()->GetColor("_BaseColor")});
        }
        return out;
    }
    std::vector<engine::SceneObject*> Characters() {
        std::vector<engine::SceneObject*> out;
        for (auto* a : (*tw)->FindObjectsOfType<engine::Animator>()) out.push_back(&a->Object());
        return out;
    }
};

TEST_F(ContentScene, AnArenaFrameShowsFloorFightersAndSkyWhereTheCameraPutsThem) {
    Load("Arena");
    WithInterface();
    tw->Seconds(1.5f);  // the fighters have landed and turned to fight
    // Their parachutes would hide some torsos from this high camera.
    for (engine::SceneObject* c : Characters())
        if (engine::Transform* chute = c->GetTransform().Find("Parachute")) chute->Object().SetActive(false);
    const engine::Image img = Frame();

    // Not blank: many different colours.
    std::set<int> colours;
    for (int y = 0; y < kHeight; y += 3)
        for (int x = 0; x < kWidth; x += 3) {
            const Color c = img.At(x, y);
            colours.insert(static_cast<int>(c.r * 15) * 256 + static_cast<int>(c.g * 15) * 16 + static_cast<int>(c.b * 15));
        }
    EXPECT_GT(colours.size(), 30u);

    // The floor between the camera and the middle wall, clear of walls and crates.
    for (const Vec3& p : {Vec3(0, 0, -9), Vec3(-4, 0, -12), Vec3(5, 0, -11)}) {
        const Color c = At(img, p, 1);
        EXPECT_TRUE(Grey(c) && Brightness(c) < 0.75f) << "floor at " << p.x << ", " << p.z << " is " << Describe(c);
    }

    // Fighters: where they stand the picture takes their own body colour (not the
    // floor's, not another fighter's). Walls and guns may hide a few.
    const std::vector<Fighter> fighters = Fighters();
    ASSERT_GE(fighters.size(), 4u);
    const Vec3 floor = Chroma(At(img, {0, 0, -9}, 2));
    int distinct = 0, matched = 0;
    std::string missed;
    for (const Fighter& f : fighters) {
        const Vec3 want = Chroma(f.body);
        if (glm::distance(want, floor) < 0.06f) continue;  // a grey body would pass as floor
        ++distinct;
        // Light and fog wash colours out: the pixel need only be nearer its own body's
        // hue than the floor's or any other fighter's.
        const Vec3 got = Chroma(At(img, f.torso, 1));
        bool closestToOwn = glm::distance(got, want) < glm::distance(got, floor);
        for (const Fighter& other : fighters)
            if (glm::distance(Chroma(other.body), want) > 0.05f &&
                glm::distance(got, Chroma(other.body)) < glm::distance(got, want))
                closestToOwn = false;
        matched += closestToOwn;
        if (!closestToOwn) missed += engine::Str(f.name, " at ", Describe(At(img, f.torso, 1)), "; ");
    }
    ASSERT_GE(distinct, 3);
    EXPECT_GE(matched * 3, distinct * 2) << matched << " of " << distinct << " fighters found where they stand; missed "
                                         << missed;

    // The HUD's labels: ink of their own colour inside their boxes, over the dark
    // top bar, and none of it spilling far outside.
    HUD* hud = UI::UIManager::Instance()->Hud.Get();
    ASSERT_NE(hud, nullptr);
    for (engine::Text* label : {hud->AliveLabel.Get(), hud->TimeLine.Get()}) {
        ASSERT_NE(label, nullptr);
        SCOPED_TRACE(label->Object().Name() + " \"" + label->text + "\"");
        ASSERT_FALSE(label->text.empty());
        const engine::Rect box = label->Object().GetComponent<engine::RectTransform>()->ScreenRect(kWidth, kHeight);
        ASSERT_FALSE(box.Empty());
        int inkInside = 0, inkNear = 0;
        const Vec3 want = Chroma(label->color);
        for (int y = static_cast<int>(box.y) - 12; y < box.y + box.height + 12; ++y)
            for (int x = static_cast<int>(box.x) - 12; x < box.x + box.width + 12; ++x) {
                const Color c = img.At(x, y);
                // Glyph cores: bright and of the label's hue (white labels: grey-white).
                const bool ink = Brightness(c) > 0.6f && glm::distance(Chroma(c), want) < 0.05f &&
                                 (Spread(label->color) > 0.1f || Brightness(c) > 0.85f);
                if (!ink) continue;
                if (box.Contains({x + 0.5f, y + 0.5f})) ++inkInside;
                else ++inkNear;
            }
        EXPECT_GT(inkInside, 40) << "no text drawn in " << box.x << ", " << box.y << " " << box.width << " x " << box.height;
        EXPECT_LT(inkNear, inkInside / 10 + 3);
        // Around the glyphs, the bar: darker than the picture beside it.
        const engine::Rect barBox =
            label->GetTransform().Parent()->Object().GetComponent<engine::RectTransform>()->ScreenRect(kWidth, kHeight);
        const int y = static_cast<int>(barBox.Center().y);
        const Color bar = img.Mean(static_cast<int>(barBox.x) + 8, y, 1);
        const Color beside = img.Mean(static_cast<int>(barBox.x) - 8, y, 1);
        EXPECT_LT(Brightness(bar), Brightness(beside) - 0.15f) << Describe(bar) << " beside " << Describe(beside);
    }

    // Tilt the camera up: the upper half is sky, the lower the floor.
    engine::Camera* cam = engine::Camera::Main();
    ASSERT_NE(cam, nullptr);
    cam->GetTransform().SetEulerAngles({-12, 0, 0});
    const engine::Image tilted = Frame();
    // (Beside the HUD's top bar.)
    EXPECT_TRUE(Sky(tilted.Mean(kWidth / 6, kHeight - 10, 3))) << Describe(tilted.Mean(kWidth / 6, kHeight - 10, 3));
    const engine::Ray toHorizon = engine::ScreenPointToRay(View(), {kWidth / 6.0f, kHeight - 10.0f});
    EXPECT_GT(toHorizon.direction.y, 0) << "the probe row should look above the horizon";
}

TEST_F(ContentScene, TheCityWithSixtyCharactersStaysUnderTwoHundredDrawCalls) {
    Load("Arena");
    tw->Seconds(0.5f);
    Frame();
    const int arenaCalls = renderer->Stats().drawCalls;

    Load("VuzoruVaredoRozo");
    tw->Seconds(0.5f);
    // The whole town from high over its south edge, whatever the player's rig frames.
    engine::SceneObject* overview = (*tw).world().CreateObject("Overview");
    overview->GetTransform().SetPosition({0, 80, -120});
    overview->GetTransform().SetEulerAngles({30, 0, 0});
    engine::Camera* cam = overview->AddComponent<engine::Camera>();
    cam->farClip = 400;
    renderer->SetCamera(cam);
    Frame();
    const engine::RenderStats& s = renderer->Stats();
    renderer->SetCamera(nullptr);
    EXPECT_GE(Characters().size(), 50u);
    EXPECT_GT(s.instances, 7 * 40) << "the characters' limbs were not drawn";
    EXPECT_LT(s.drawCalls, 200);
    // Seven times the characters of the arena, about the same draw calls: a batch a
    // mesh, level of detail and texture, near (with shadow lookups) and far, so the
    // town's own ten or so textures and the loot lying about (fifteen weapon meshes,
    // crates, glows) add a few tens, where a draw call a character would add sixty.
    EXPECT_LT(s.drawCalls, arenaCalls + 45);
}

}  // namespace
}  // namespace render_tests
