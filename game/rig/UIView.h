// The shooter's weapon label: name, index, rounds left and capacity.
#pragma once

#include <string>

#include "engine/core/Content.h"
#include "engine/ui/Text.h"

namespace Tarvik {

class UIView : public engine::Component {
public:
    COMPONENT_TYPE("Tarvik.UIView")
    void Read(engine::FieldReader& r) override;

    engine::Handle<engine::Text> weaponName;
    engine::Handle<engine::Text> weaponIndex;
    engine::Handle<engine::Text> bulletCount;
    engine::Handle<engine::Text> bulletsMax;

    // Each writes its text as given; a text that is not set is skipped.
    void SetName(const std::string& name);
    void SetIndex(const std::string& index);  // shown as "#" and the index
    void SetBullets(const std::string& bulletCount);
    void SetMaxBullets(const std::string& maxBullets);
};

}  // namespace Tarvik
