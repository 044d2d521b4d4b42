// The results panel of the battle scene, opened by GameManager 3 s after the match
// ended, for a win as well as a loss. It shows the place reached, the seconds
// survived, the kills and the money earned, pays that money into the saved record and
// saves it, sends three analytics events and plays a count-up before it offers the
// replay button.
//
// Money: 100 per 30 whole seconds survived, proportionally, computed in single
// precision and truncated (30 s: 100, 63 s: 209, 95 s: 316), plus 100 per kill.
// The payment and the save happen in ShowEnd, before the animation and once per
// panel: a second ShowEnd is logged and ignored.
//
// The animation runs on real time (count-ups of 0.6 s, pauses of 1.2 s), so it ends
// in about 3.6 s of real time whatever the time scale, a frozen game included.
#pragma once

#include <string>

#include "engine/core/Content.h"
#include "engine/core/Math.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

class LosePanel : public engine::Component {
public:
    COMPONENT_TYPE("LosePanel")
    void Read(engine::FieldReader& r) override;
    void Awake() override;  // binds Again's button to AgainClicked

    // The scene the replay button loads.
    static constexpr const char* kReplayScene = "VuzoruVaredoRozo";
    static constexpr float kCountUpSpeed = 1.6666666f;  // per second: one count-up lasts 0.6 s
    static constexpr float kPause = 1.2f;               // real seconds between the steps

    engine::Handle<engine::Text> Toplabel;                  // the place line
    std::string ToplabelText = "You are TOP-%PLACE% one this map!";  // every %PLACE% replaced
    engine::Handle<engine::Text> AliveLabel;                // "<seconds> sec"
    engine::Handle<engine::Text> KilledLabel;               // kills
    engine::Handle<engine::Text> MoneyLabel;                // "<money>$"
    engine::ObjectRef Again;                                // the replay button, shown at the end
    engine::ObjectRef ToLobby;  // back to the lobby, shown with Again when the game's flow runs
    // The look of the result: a title and a banner tinted by win or loss (place 1 wins).
    engine::Handle<engine::Text> Title;
    engine::Handle<engine::Image> Banner;
    std::string WinTitle = "VICTORY", LoseTitle = "DEFEAT";
    engine::Color WinColor{1, 0.78f, 0.22f, 1}, LoseColor{0.85f, 0.25f, 0.22f, 1};

    // lifeTime: seconds survived; killedCount: the player's kills; aliveCharacters:
    // the place reached (1 = won).
    void ShowEnd(float lifeTime, int killedCount, int aliveCharacters);
    // lifeTime: whole seconds.
    static int CalculateLifeTimeMoney(int lifeTime);
    static int CalculateKillMoney(int killed);
    // Loads the battle again at once, without a loading screen: a new match.
    void AgainClicked();
    // Back to the lobby through the scene coordinator, behind the loading screen.
    void LobbyClicked();

    // ToplabelText with every "%PLACE%" replaced by `place`.
    std::string PlaceLine(int place) const;

    struct Shown {
        float lifeTime = 0;
        int killedCount = 0;
        int aliveCharacters = 0;  // the place reached
        int earnings = 0;         // what was paid
    };
    // ShowEnd calls, ignored ones included; the figures of the first (the one paid).
    int ShownCount() const { return _shownCount; }
    const Shown& LastShown() const { return _shown; }
    // The count-up has ended and the replay button is offered.
    bool AnimationDone() const { return _animationDone; }

private:
    void HideButtons();
    engine::Routine PanelAnimation(float lifeTime, int killedCount, int place, int timeMoney, int killMoney);

    int _shownCount = 0;
    Shown _shown;
    bool _animationDone = false;
};
