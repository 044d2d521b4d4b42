/*
 * Passes the weapon label's strings on to text components through one shared helper, which looks
 * the handle up on each call, so no pointer is kept between calls.
 */
#include "game/rig/UIView.h"

namespace Tarvik {

namespace {
void Write(const engine::Handle<engine::Text>& text, const std::string& value) {
    if (engine::Text* t = text.Get()) t->text = value;
}
}  // namespace

void UIView::Read(engine::FieldReader& r) {
    r.Field("WeaponName", weaponName);
    r.Field("WeaponIndex", weaponIndex);
    r.Field("BulletCount", bulletCount);
    r.Field("BulletsMax", bulletsMax);
}

void UIView::SetName(const std::string& name) { Write(weaponName, name); }
// Index "2" shows as "#2"; an empty index still leaves a bare "#".
void UIView::SetIndex(const std::string& index) { Write(weaponIndex, "#" + index); }
void UIView::SetBullets(const std::string& count) { Write(bulletCount, count); }
void UIView::SetMaxBullets(const std::string& maxBullets) { Write(bulletsMax, maxBullets); }

}  // namespace Tarvik
