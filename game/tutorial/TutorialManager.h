// The one-time guided first match. Ten steps in a fixed order; each is shown and
// hidden only by switching scene objects on and off, as its record lists. The scene's
// watchers (TutorialWatchers.h), the practice panels and two buttons call the hooks
// when the player has done what the current step asks. The hooks do not check which
// step is current: each watcher is switched on with its step and off when the step is
// passed, so it only runs while its step is current.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Content.h"
#include "engine/ui/Button.h"

class CharacterController3d;

enum class TutorialSteps : int {
    IntroPanel = 0,
    Rotate = 1,
    MoveForward = 2,
    StayFire = 3,
    PickWeapon = 4,
    StayFireAuto = 5,
    OpenBox = 6,
    PickWeaponEpic = 7,
    StayFireEpic = 8,
    End = 9,
};
bool ParseEnum(std::string_view name, TutorialSteps& out);
std::vector<std::string_view> EnumNames(TutorialSteps);
const char* ToString(TutorialSteps step);

// What one step switches. Unset entries are skipped.
struct TutorialStepStruct {
    TutorialSteps Step = TutorialSteps::IntroPanel;
    std::vector<engine::ObjectRef> OnShow;     // on when the step begins
    std::vector<engine::ObjectRef> OnHide;     // off when the step begins
    std::vector<engine::ObjectRef> OnEndShow;  // on when the step is passed
    std::vector<engine::ObjectRef> OnEndHide;  // off when the step is passed

    void Read(engine::FieldReader& r);
};

class TutorialManager : public engine::Component {
public:
    COMPONENT_TYPE("TutorialManager")
    void Read(engine::FieldReader& r) override;
    // Binds the two buttons.
    void Awake() override;
    // Shows the first step and locks walking until the turn is practised.
    void Start() override;

    static constexpr int kStepCount = 10;
    static constexpr float kMoveSpeed = 6;  // walking speed once the turn is practised

    engine::Handle<CharacterController3d> Char;
    TutorialSteps Step = TutorialSteps::IntroPanel;
    int CurStruct = -1;  // index into Structs of the record shown last; -1: none
    std::vector<TutorialStepStruct> Structs;
    engine::Handle<engine::Button> IntroButton;  // its click is YesSirClicked
    engine::Handle<engine::Button> EndButton;    // its click is StartLevelPressed

    // The hooks. Each but StartLevelPressed passes the current step first.
    void YesSirClicked();
    void HorizontalRotated();
    void VerticalMoved();
    void FiredEnemy();
    void PickedWeapon();
    void FiredEnemyAuto();
    void OpenedBox();
    void FiredEnemyEpic();
    // Marks the tutorial passed in the record and loads the lobby.
    void StartLevelPressed();

    void TurnOnStep();
    void TurnOffStep();
    // The design event for the current step, its end lists, the next step.
    void Passed();

    // The current step's number; 10 once the last step has been passed.
    int StepNumber() const { return static_cast<int>(Step); }
    const TutorialStepStruct* Current() const {
        return CurStruct >= 0 && CurStruct < static_cast<int>(Structs.size()) ? &Structs[CurStruct] : nullptr;
    }
    // StartLevelPressed ran (the lobby is on its way).
    bool Finished() const { return _finished; }

private:
    void SetAim(bool on, const char* line);

    bool _finished = false;
};
