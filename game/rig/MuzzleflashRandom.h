// Makes every muzzle flash look a little different: on its first frame (and, when
// looping, at every physics step after) its scale is jittered by up to scaleDiff
// around its authored scale and it is turned about its own forward axis at random.
// Cosmetic: it draws from the World's cosmetic stream, never the match's.
#pragma once

#include <cstdint>

#include "engine/core/Content.h"

namespace Tarvik {

class MuzzleflashRandom : public engine::Component {
public:
    COMPONENT_TYPE("Tarvik.MuzzleflashRandom")
    void Read(engine::FieldReader& r) override;
    void Start() override;
    void Update() override;

    engine::ObjectRef transf;
    float scaleDiff = 0.2f;
    engine::Vec3 startScale{0};  // the authored local scale, taken on the first frame
    bool loop = false;

    void Randomise();

private:
    std::uint64_t _steps = 0;  // physics steps seen
};

}  // namespace Tarvik
