/*
 * Draws the zone's wall: ChangeRadius scales the object and refits its stripes, while ShowRedzone
 * turns on the particles and starts the fade and the scroll. All of these edit the one material
 * fetched in Start, and each skips its material work when there is none.
 */
#include "game/core/RedZoneView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"

void RedZoneView::Read(engine::FieldReader& r) {
    r.Field("Ps", Ps);
    r.Field("Mr", mr);
    r.Field("XSpeedOffset", _xSpeedOffset);
    r.Field("YSpeedOffset", _ySpeedOffset);
    r.Field("NoColor", NoColor);
    r.Field("TargetColor", TargetColor);
    r.Field("CurrentRadius", CurrentRadius);
}

void RedZoneView::Start() {
    if (engine::MeshRenderer* renderer = mr.Get()) {
        renderer->OwnMaterial();
        m = renderer->SharedMaterial();
    }
    // Tiles now because a ChangeRadius call made before the material was fetched could not.
    TileStripes();
}

void RedZoneView::ChangeRadius(float newVal) {
    CurrentRadius = newVal;
    GetTransform().SetLocalScale({2 * newVal, 2 * newVal, 2});
    TileStripes();
}

void RedZoneView::TileStripes() {
    // The wall's mesh repeats the stripes 32 times round; a whole number of repeats
    // about 2 m long each keeps them square on the 2 m wall, seam included.
    if (!m) return;
    // The circumference over 2 m is pi times the radius: 200 m gives 628 repeats, a texture scale
    // of 19.625. The floor of 1 keeps a tiny radius from rounding to none.
    const float repeats = std::max(1.0f, std::round(3.14159265f * CurrentRadius));
    m->SetTextureScale("_BaseMap", {repeats / 32, 1});
}

void RedZoneView::ShowRedzone() {
    if (engine::ParticleSystem* ps = Ps.Get()) ps->emissionEnabled = true;
    StartRoutine(FadeIn());
    StartRoutine(Scroll());
}

engine::Routine RedZoneView::FadeIn() {
    float f = 0;
    while (f < 1) {
        if (m) {
            const engine::Color& a = NoColor;
            const engine::Color& b = TargetColor;
            m->SetColor("_BaseColor", {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f,
                                       a.b + (b.b - a.b) * f, a.a + (b.a - a.a) * f});
        }
        // Adding frame time makes the fade last about one second at any frame rate.
        f += engine::Time::DeltaTime();
        co_await engine::Wait::EndOfFrame();
    }
}

engine::Routine RedZoneView::Scroll() {
    while (true) {
        if (m) {
            const float dt = engine::Time::DeltaTime();
            m->SetTextureOffset("_BaseMap", m->GetTextureOffset("_BaseMap") +
                                                engine::Vec2(_xSpeedOffset * dt, _ySpeedOffset * dt));
        }
        co_await engine::Wait::EndOfFrame();
    }
}
