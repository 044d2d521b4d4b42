// One bot behaviour, run by the bot's brain one at a time. Each class also offers a
// static CanGetThisLogic test the brain asks before choosing it.
#pragma once

namespace AIModule {

class EnemyController;

class ILogic {
public:
    virtual ~ILogic() = default;
    // The behaviour starts on this bot: store it and give the first orders.
    virtual void InitLogic(EnemyController& ec) = 0;
    // Once per frame while current, with the frame time in seconds.
    virtual void TickLogic(float delta) = 0;
    // The behaviour stops. Called twice in a row by the aimed-enemy switch: harmless.
    virtual void EndLogic() = 0;
};

}  // namespace AIModule
