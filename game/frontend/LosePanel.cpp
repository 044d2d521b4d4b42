/*
 * Turns the end of a match into a payment and an animated results screen. ShowEnd does the lasting
 * work at once: it works out the money, records the figures, reports them and saves. It then hands
 * the same figures to PanelAnimation, which only changes what is seen and finally brings back the
 * buttons that ShowEnd hid. The button handlers bound in Awake leave the scene for a replay or the
 * lobby.
 */
#include "game/frontend/LosePanel.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticsManager.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/SceneCoordinator.h"
#include "game/player/CameraController.h"

using engine::Log;

void LosePanel::Read(engine::FieldReader& r) {
    r.Field("Toplabel", Toplabel);
    r.Field("ToplabelText", ToplabelText);
    r.Field("AliveLabel", AliveLabel);
    r.Field("KilledLabel", KilledLabel);
    r.Field("MoneyLabel", MoneyLabel);
    r.Field("Again", Again);
    r.Field("ToLobby", ToLobby);
    r.Field("Title", Title);
    r.Field("Banner", Banner);
    r.Field("WinTitle", WinTitle);
    r.Field("LoseTitle", LoseTitle);
    r.Field("WinColor", WinColor);
    r.Field("LoseColor", LoseColor);
}

void LosePanel::Awake() {
    engine::SceneObject* again = Again.Get();
    // A missing object and an object without a button component both end in the warning; the panel
    // still works, only without a replay.
    if (auto* button = again ? again->GetComponent<engine::Button>() : nullptr)
        button->AddListener(*this, [this] { AgainClicked(); });
    else
        Log::Warning("Results panel " + Name() + ": Again has no button; there is no replay");
    if (engine::SceneObject* home = ToLobby.Get()) {
        if (auto* button = home->GetComponent<engine::Button>())
            button->AddListener(*this, [this] { LobbyClicked(); });
        // Stays hidden until the end of PanelAnimation, which shows it only if a scene coordinator
        // exists.
        home->SetActive(false);
    }
}

int LosePanel::CalculateLifeTimeMoney(int lifeTime) {
    // Single precision is the rule: 63 s give 209.99998, so 209.
    const float money = static_cast<float>(lifeTime) / 30.0f * 100.0f;
    // The cast drops the fraction: 59 s give 196.67, so 196.
    return static_cast<int>(money);
}

int LosePanel::CalculateKillMoney(int killed) { return killed * 100; }

std::string LosePanel::PlaceLine(int place) const {
    static constexpr std::string_view kKey = "%PLACE%";
    const std::string value = std::to_string(place);
    std::string out = ToplabelText;
    // The search resumes behind the inserted number, so replaced text is not scanned again. For
    // place 3, "TOP-%PLACE%" becomes "TOP-3"; a text without the key comes back unchanged.
    for (std::size_t at = out.find(kKey); at != std::string::npos; at = out.find(kKey, at + value.size()))
        out.replace(at, kKey.size(), value);
    return out;
}

namespace {
void SetText(const engine::Handle<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.Get()) t->text = text;
}
void Show(const engine::Handle<engine::Text>& label, bool shown) {
    if (engine::Text* t = label.Get()) t->Object().SetActive(shown);
}
// The clamp makes a last step that overshoots 1 land on the target, and the cast truncates: from 0
// to 209 at 0.5 gives 104.
int Blend(float from, float to, float f) { return static_cast<int>(from + (to - from) * std::clamp(f, 0.0f, 1.0f)); }
}  // namespace

void LosePanel::ShowEnd(float lifeTime, int killedCount, int aliveCharacters) {
    // Counted before the test, so ignored calls show up in ShownCount too.
    ++_shownCount;
    if (_shownCount > 1) {
        Log::Warning("Results panel " + Name() + ": already shown and paid; this end is ignored");
        return;
    }
    if (engine::SceneObject* again = Again.Get()) again->SetActive(false);
    if (engine::SceneObject* home = ToLobby.Get()) home->SetActive(false);
    Log::Message("Showing end of game!");
    Object().SetActive(true);

    // Cut to whole seconds before the formula: 59.9 s are paid as 59, giving 196, and two kills
    // make it 396. Analytics gets the same whole number.
    const int seconds = static_cast<int>(lifeTime);
    const int timeMoney = CalculateLifeTimeMoney(seconds);
    const int killMoney = CalculateKillMoney(killedCount);
    const int earnings = timeMoney + killMoney;
    _shown = {lifeTime, killedCount, aliveCharacters, earnings};
    SetText(MoneyLabel, std::to_string(earnings) + "$");

    // Exactly one character left is a win; any other count, zero included, takes the losing title
    // and colour.
    const bool won = aliveCharacters == 1;
    SetText(Title, won ? WinTitle : LoseTitle);
    if (engine::Text* t = Title.Get()) t->color = won ? WinColor : LoseColor;
    if (engine::Image* banner = Banner.Get()) banner->color = won ? WinColor : LoseColor;

    if (auto* analytics = AnalyticsManager::Instance()) {
        analytics->LogEvent("ReachedTop", aliveCharacters);
        analytics->LogEvent("AliveTime", seconds);
        analytics->LogEvent("KilledEnemies", killedCount);
    }
    // Paid before the animation: leaving during the count-up loses nothing. The save
    // also keeps the match count the match start added.
    if (auto* data = DataModule::DataManager::Instance()) {
        data->Data.Money += earnings;
        data->SaveData();
    }
    // The two sums go separately because the animation adds them in two stages.
    StartRoutine(PanelAnimation(lifeTime, killedCount, aliveCharacters, timeMoney, killMoney));
}

engine::Routine LosePanel::PanelAnimation(float lifeTime, int killedCount, int place, int timeMoney,
                                          int killMoney) {
    // Held by handle: the player's rig may go while the count-up runs.
    const engine::Handle<CameraController> camera(GetWorld().FindObjectOfType<CameraController>());
    // Paired with EndConfiture at the end of this routine; each is skipped if the camera is gone
    // by then.
    if (CameraController* c = camera.Get()) c->StartConfiture();
    SetText(Toplabel, PlaceLine(place));
    Show(Toplabel, false);
    Show(AliveLabel, false);
    Show(KilledLabel, false);
    Show(MoneyLabel, false);
    SetText(AliveLabel, "0");
    Show(AliveLabel, true);
    // Replaces the full sum that ShowEnd wrote, so the count-up starts from zero.
    SetText(MoneyLabel, "0$");
    Show(MoneyLabel, true);

    // Real frame time: a paused or slowed game still counts up in 0.6 s.
    for (float f = 0; f < 1;) {
        // f moves on before the labels are written, so the last pass shows the final values. With
        // frames of 0.25 s, f is about 0.42, 0.83 and 1.25, and 209 of time money reads 87, 174
        // and 209.
        f += engine::Time::RealDeltaTime() * kCountUpSpeed;
        SetText(MoneyLabel, std::to_string(Blend(0, static_cast<float>(timeMoney), f)) + "$");
        SetText(AliveLabel, std::to_string(Blend(0, lifeTime, f)) + " sec");
        co_await engine::Wait::EndOfFrame();
    }
    co_await engine::Wait::RealSeconds(kPause);

    // The second count-up goes on where the first stopped: with 209 for time and 200 for kills,
    // the label runs from 209 to 409.
    const float m = static_cast<float>(timeMoney);
    Show(KilledLabel, true);
    for (float f = 0; f < 1;) {
        f += engine::Time::RealDeltaTime() * kCountUpSpeed;
        SetText(MoneyLabel, std::to_string(Blend(m, m + static_cast<float>(killMoney), f)) + "$");
        SetText(KilledLabel, std::to_string(Blend(0, static_cast<float>(killedCount), f)));
        co_await engine::Wait::EndOfFrame();
    }

    // The place was written at the start but is revealed only now, after both sums.
    Show(Toplabel, true);
    co_await engine::Wait::RealSeconds(kPause);
    // Offered last, so neither button can cut the count-up short.
    if (engine::SceneObject* again = Again.Get()) again->SetActive(true);
    // A match started without the game's flow has no lobby to go back to.
    if (engine::SceneObject* home = ToLobby.Get(); home && SceneCoordinator::Find()) home->SetActive(true);
    if (CameraController* c = camera.Get()) c->EndConfiture();
    _animationDone = true;
}

void LosePanel::HideButtons() {
    // One press is enough: the scene asked for is on its way.
    if (engine::SceneObject* again = Again.Get()) again->SetActive(false);
    if (engine::SceneObject* home = ToLobby.Get()) home->SetActive(false);
}

void LosePanel::AgainClicked() {
    // Hidden before the load is requested, so a second press cannot ask for another one.
    HideButtons();
    GetWorld().LoadSceneAsync(kReplayScene);
}

void LosePanel::LobbyClicked() {
    SceneCoordinator* flow = SceneCoordinator::Find();
    // Leaves before hiding anything: without a coordinator no scene would come, and the panel must
    // keep its buttons.
    if (!flow) return;
    HideButtons();
    flow->TurnOnLobby();
}
