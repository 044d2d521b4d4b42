/*
 * Wandering is split between a routine, which draws phases, durations and speeds at random, and
 * TickLogic, which reads the shared _state and speed fields every frame to move and turn the bot.
 * InitLogic must store the bot before it starts the routine, because the routine and the tick both
 * reach the bot through _ec. EndLogic stops the routine, which otherwise loops until the bot is
 * gone.
 */
#include "game/ai/IdleLogic.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/ai/AIController.h"
#include "game/ai/EnemyController.h"

namespace AIModule {

void IdleLogic::InitLogic(EnemyController& ec) {
    _ec = engine::Handle<EnemyController>(&ec);
    if (AIController::DEBUG_MODE) engine::Log::Message("Initing IDLE logic on " + ec.Name());
    _idleLogic = ec.StartRoutine(IdleWorker());
}

void IdleLogic::EndLogic() {
    if (EnemyController* ec = _ec.Get()) {
        ec->StopRoutine(_idleLogic);
        if (AIController::DEBUG_MODE) engine::Log::Message("Ending IDLE logic on " + ec->Name());
    }
    _idleLogic = {};
}

// The limits are cumulative, so _turningChance must stay above _stayingChance for turning to be
// drawn at all. With 2.5 and 7 on an even 0 to 10 draw, about 25% of phases stay, 45% turn and 30%
// walk; a draw of 4 fails the first test and passes the second.
IdleState IdleLogic::MakeStateDecision(float r) const {
    if (r < _stayingChance) return IdleState::Staying;
    if (r < _turningChance) return IdleState::Turning;
    return IdleState::Moving;
}

engine::Routine IdleLogic::IdleWorker() {
    co_await engine::Wait::EndOfFrame();
    while (true) {
        // The bot is looked up afresh for each phase, since it may have gone during the last wait.
        EnemyController* ec = _ec.Get();
        if (!ec) co_return;
        engine::Random& random = ec->GetWorld().GetRandom();
        _state = MakeStateDecision(random.Range(0.0f, 10.0f));
        switch (_state) {
            case IdleState::Staying:
                co_await engine::Wait::Seconds(random.Range(_stayingTime.x, _stayingTime.y));
                break;
            case IdleState::Turning:
                co_await engine::Wait::Seconds(random.Range(_turningTime.x, _turningTime.y));
                _currentTurnSpeed = 0;
                _selectedTargetRotateSpeed = random.Range(_availableTurnSpeed.x, _availableTurnSpeed.y);
                _currentMoveSpeed = random.Range(_availableMoveSpeed.x, _availableMoveSpeed.y) * 0.3f;
                // Half the draws creep backwards. With the default range the creep is 0.06 to 0.18
                // of full speed either way.
                if (random.Range(0.0f, 10.0f) >= 5) _currentMoveSpeed = -_currentMoveSpeed;
                _positiveAngle = random.Range(0.0f, 10.0f) >= 5;
                break;
            case IdleState::Moving:
                co_await engine::Wait::Seconds(random.Range(_movingTime.x, _movingTime.y));
                _currentMoveSpeed = 0;
                _currentTurnSpeed = random.Range(_availableTurnSpeed.x, _availableTurnSpeed.y) * 0.3f;
                _selectedTargetSpeed = random.Range(_availableMoveSpeed.x, _availableMoveSpeed.y);
                break;
        }
    }
}

void IdleLogic::Turn(float degrees) {
    if (EnemyController* ec = _ec.Get())
        ec->GetTransform().Rotate(engine::kUp, _positiveAngle ? degrees : -degrees, engine::Space::World);
}

void IdleLogic::TickLogic(float delta) {
    EnemyController* ec = _ec.Get();
    if (!ec) return;
    switch (_state) {
        case IdleState::Staying:
            ec->MoveCharacterForward(0);
            break;
        case IdleState::Turning:
            // The speed ramps up and is capped at the target: at 100 degrees per second squared, a
            // frame of 0.02 s adds 2, so 50 degrees per second is reached from rest in half a
            // second.
            _currentTurnSpeed = std::min(_currentTurnSpeed + _accelerationAngleSpeed * delta, _selectedTargetRotateSpeed);
            Turn(_currentTurnSpeed * delta);
            ec->MoveCharacterForward(_currentMoveSpeed);
            break;
        case IdleState::Moving:
            _currentMoveSpeed = std::min(_currentMoveSpeed + _accelerationSpeed * delta, _selectedTargetSpeed);
            ec->MoveCharacterForward(_currentMoveSpeed);
            Turn(_currentTurnSpeed * delta);
            break;
    }
}

}  // namespace AIModule
