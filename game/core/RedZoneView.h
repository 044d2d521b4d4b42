// The red zone's visual: a wall mesh scaled to the zone's diameter, a colour that
// fades in, a scrolling texture and a particle effect.
#pragma once

#include <memory>

#include "engine/core/Content.h"
#include "engine/render/RenderComponents.h"

class RedZoneView : public engine::Component {
public:
    COMPONENT_TYPE("RedZoneView")
    void Read(engine::FieldReader& r) override;

    engine::Handle<engine::ParticleSystem> Ps;
    engine::Handle<engine::MeshRenderer> mr;
    std::shared_ptr<engine::Material> m;  // the renderer's own instance, from the first frame
    float _xSpeedOffset = 0.01f;          // texture units per second
    float _ySpeedOffset = -0.06f;
    engine::Color NoColor{1, 0, 0, 0};
    engine::Color TargetColor{1, 0, 0, 0.5f};
    float CurrentRadius = 200;

    void Start() override;
    // Scales the mesh to (2r, 2r, 2) on its local axes; the stripes keep their size.
    void ChangeRadius(float newVal);
    void ShowRedzone();

private:
    void TileStripes();
    engine::Routine FadeIn();
    engine::Routine Scroll();
};
