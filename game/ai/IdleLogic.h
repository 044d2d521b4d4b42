// The behaviour that can always run: the bot wanders without the navigation agent,
// standing, turning on the spot while creeping, or walking forward on a curve, each
// for a random time; every frame it moves and turns the bot itself.
#pragma once

#include "engine/core/Content.h"
#include "game/ai/ILogic.h"

namespace AIModule {

enum class IdleState : int { Staying = 0, Turning = 1, Moving = 2 };

class IdleLogic : public ILogic {
public:
    engine::Handle<EnemyController> _ec;
    engine::RoutineHandle _idleLogic;
    float _stayingChance = 2.5f;                  // on a 0 to 10 draw
    engine::Vec2 _stayingTime{0.5f, 1.5f};
    float _turningChance = 7;
    engine::Vec2 _turningTime{1.5f, 3};
    float _currentTurnSpeed = 0;                  // degrees per second
    float _selectedTargetRotateSpeed = 0;
    engine::Vec2 _availableTurnSpeed{30, 80};
    float _accelerationAngleSpeed = 100;          // degrees per second squared
    bool _positiveAngle = true;
    float _movingChance = 10;
    engine::Vec2 _movingTime{2, 5};
    float _currentMoveSpeed = 0;                  // share of the body's MoveSpeed
    float _selectedTargetSpeed = 0;
    engine::Vec2 _availableMoveSpeed{0.2f, 0.6f};
    float _accelerationSpeed = 1;                 // per second
    IdleState _state = IdleState::Staying;

    static bool CanGetThisLogic() { return true; }
    void InitLogic(EnemyController& ec) override;
    void TickLogic(float delta) override;
    void EndLogic() override;

    // Draws the next phase: below _stayingChance stays, below _turningChance turns,
    // else walks.
    IdleState MakeStateDecision(float r) const;

private:
    engine::Routine IdleWorker();
    void Turn(float degrees);
};

}  // namespace AIModule
