/*
 * Drives the steps through Step, the current one, and CurStruct, the record last shown. Start
 * shows the first step; after that the hooks call Passed, which closes the current record, raises
 * Step by one and shows the next. Some hooks then set walking speed or aim for the step that has
 * just begun. StartLevelPressed stands apart: it leaves Step alone, marks the record and asks for
 * the lobby.
 */
#include "game/tutorial/TutorialManager.h"

#include <array>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "game/ai/AimModule.h"
#include "game/analytics/AnalyticsManager.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/SceneCoordinator.h"
#include "game/player/CharacterController3d.h"

using engine::Log;

namespace {
// The one table behind ParseEnum, EnumNames and ToString. A new step needs a row here and a larger
// array size as well as its enumerator, and kStepCount must follow.
constexpr std::array<std::pair<const char*, TutorialSteps>, 10> kNames{{
    {"IntroPanel", TutorialSteps::IntroPanel},
    {"Rotate", TutorialSteps::Rotate},
    {"MoveForward", TutorialSteps::MoveForward},
    {"StayFire", TutorialSteps::StayFire},
    {"PickWeapon", TutorialSteps::PickWeapon},
    {"StayFireAuto", TutorialSteps::StayFireAuto},
    {"OpenBox", TutorialSteps::OpenBox},
    {"PickWeaponEpic", TutorialSteps::PickWeaponEpic},
    {"StayFireEpic", TutorialSteps::StayFireEpic},
    {"End", TutorialSteps::End},
}};

void SetAll(const std::vector<engine::ObjectRef>& objects, bool active) {
    for (const engine::ObjectRef& ref : objects)
        if (engine::SceneObject* o = ref.Get()) o->SetActive(active);
}
}  // namespace

// The match is exact, including case; on an unknown name `out` keeps its old value.
bool ParseEnum(std::string_view name, TutorialSteps& out) {
    for (const auto& [n, v] : kNames)
        if (name == n) {
            out = v;
            return true;
        }
    return false;
}

// The unnamed argument only selects this overload by type. The views point at string literals, so
// they stay valid after the call.
std::vector<std::string_view> EnumNames(TutorialSteps) {
    std::vector<std::string_view> out;
    for (const auto& [n, v] : kNames) out.push_back(n);
    return out;
}

const char* ToString(TutorialSteps step) {
    for (const auto& [n, v] : kNames)
        if (v == step) return n;
    return "?";
}

void TutorialStepStruct::Read(engine::FieldReader& r) {
    r.Field("Step", Step);
    r.Field("OnShow", OnShow);
    r.Field("OnHide", OnHide);
    r.Field("OnEndShow", OnEndShow);
    r.Field("OnEndHide", OnEndHide);
}

void TutorialManager::Read(engine::FieldReader& r) {
    r.Field("Char", Char);
    r.Field("Step", Step);
    r.Field("Structs", Structs);
    r.Field("IntroButton", IntroButton);
    r.Field("EndButton", EndButton);
}

void TutorialManager::Awake() {
    if (engine::Button* b = IntroButton.Get()) b->AddListener(*this, [this] { YesSirClicked(); });
    if (engine::Button* b = EndButton.Get()) b->AddListener(*this, [this] { StartLevelPressed(); });
}

void TutorialManager::Start() {
    TurnOnStep();
    if (CharacterController3d* c = Char.Get()) c->MoveSpeed = 0;
    Log::Message("turned off moving speed");
}

void TutorialManager::TurnOnStep() {
    for (std::size_t i = 0; i < Structs.size(); ++i) {
        const TutorialStepStruct& s = Structs[i];
        // Records are found by their Step, not by position, so Structs may be in any order; the
        // first match wins.
        if (s.Step != Step) continue;
        SetAll(s.OnShow, true);
        // Comes after OnShow, so an object in both lists ends up hidden.
        SetAll(s.OnHide, false);
        CurStruct = static_cast<int>(i);
        return;
    }
}

void TutorialManager::TurnOffStep() {
    const TutorialStepStruct* s = Current();
    if (!s) return;
    SetAll(s->OnEndShow, true);
    SetAll(s->OnEndHide, false);
}

void TutorialManager::Passed() {
    // Logged before Step changes, so the event carries the number of the step being passed:
    // passing Rotate logs 1, then shows MoveForward, 2.
    if (AnalyticsManager* analytics = AnalyticsManager::Instance()) analytics->LogEvent("TutorialStep", StepNumber());
    // The end lists must run while CurStruct still points at the old record, and before the next
    // step's lists, so that an object hidden here can be shown again by the new step.
    TurnOffStep();
    Step = static_cast<TutorialSteps>(StepNumber() + 1);
    // Passing End makes the number 10, which has no enumerator and no record, so nothing more is
    // shown.
    if (StepNumber() < kStepCount)
        TurnOnStep();
    else
        Log::Message("End !!!!!");
}

void TutorialManager::SetAim(bool on, const char* line) {
    Log::Message(line);
    CharacterController3d* c = Char.Get();
    // Without a character or an aim module only the message is logged.
    AIModule::AimModule* aim = c ? c->Aim.Get() : nullptr;
    if (aim) aim->SetEnabled(on);
}

void TutorialManager::YesSirClicked() { Passed(); }

void TutorialManager::HorizontalRotated() {
    Passed();
    Log::Message("passed horizontal and turned on moving speed");
    if (CharacterController3d* c = Char.Get()) c->MoveSpeed = kMoveSpeed;
}

void TutorialManager::VerticalMoved() {
    Passed();
    // After Passed, so the aim comes on once the shooting step's objects are in place.
    SetAim(true, "Turning on aim!");
}

void TutorialManager::FiredEnemy() {
    Passed();
    SetAim(false, "Turning off aim!");
}

void TutorialManager::PickedWeapon() {
    Passed();
    // In the step order a shooting step follows either weapon pick, so the aim the last one turned
    // off is needed again.
    SetAim(true, "Picked weapon");
}

void TutorialManager::FiredEnemyAuto() {
    Passed();
    SetAim(false, "Turning off aim!");
}

void TutorialManager::OpenedBox() { Passed(); }

void TutorialManager::FiredEnemyEpic() {
    Passed();
    SetAim(false, "Turning off aim!");
}

void TutorialManager::StartLevelPressed() {
    // A second tap while the lobby loads would start a second load.
    if (_finished) {
        Log::Message("The tutorial is over already; the lobby is on its way");
        return;
    }
    // The record is marked before the lobby is asked for; if one of the two is not found, the
    // other is still done.
    if (DataModule::DataManager* data = DataModule::DataManager::Find())
        data->PassedTutorial();
    else
        Log::Warning("The tutorial found no record to mark passed");
    // Set before TurnOnLobby, so a press that arrives during that call is already turned away.
    _finished = true;
    if (SceneCoordinator* flow = SceneCoordinator::Find())
        flow->TurnOnLobby();
    else
        Log::Warning("The tutorial found no scene coordinator to load the lobby");
}
