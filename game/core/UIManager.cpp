/*
 * Binds the match interface's references from scene fields and looks up the HUD through them.
 */
#include "game/core/UIManager.h"

#include "game/frontend/LosePanel.h"
#include "game/ui/DeathBarController.h"
#include "game/ui/HUD.h"
#include "game/ui/MinimapController.h"

namespace UI {

void UIManager::Read(engine::FieldReader& r) {
    r.Field("Lose", Lose);
    r.Field("Hud", Hud);
    r.Field("Input", Input);
    r.Field("Map", Map);
    r.Field("DeathBar", DeathBar);
}

::HUD* UIManager::CurrentHud() {
    // Find, unlike Instance, creates no manager, so a caller in the lobby just gets null.
    UIManager* ui = Find();
    return ui ? ui->Hud.Get() : nullptr;
}

}  // namespace UI
