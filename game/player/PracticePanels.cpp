/*
 * Counts a player's joystick input down from a needed amount and plays a hand hint beside it.
 * Start builds two looping tweens, a pulse and a swipe, and leaves the swipe paused; Update feeds
 * the axis value to Measure, then swaps the tweens when touching starts or stops. The derived
 * panels supply the axis, the swipe's ends and the tutorial call, so the base class holds the
 * whole flow.
 */
#include "game/player/PracticePanels.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/tutorial/TutorialManager.h"

namespace Tween = engine::Tween;

void PracticePanel::Read(engine::FieldReader& r) {
    r.Field("Hand", Hand);
    r.Field("NeedHorizontal", NeedHorizontal);
    r.Field("CurrentHorizontal", CurrentHorizontal);
    r.Field("Filler", Filler);
    r.Field("DoneLabel", DoneLabel);
    r.Field("Manager", Manager);
}

void PracticePanel::Start() {
    engine::SceneObject* hand = Hand.Get();
    if (!hand) return;
    engine::Transform& t = hand->GetTransform();
    scaleSeq = Tween::Sequence()
                   .Append(Tween::Scale(t, 1.2f, 0.7f))
                   .Append(Tween::Scale(t, 1.0f, 0.7f))
                   .SetLoops(-1)
                   .SetTarget(hand);
    bool alongX = true;
    float first = 0, second = 0;
    SwipeLimits(alongX, first, second);
    // A widget's place is its anchored position (its transform's position plays no
    // part on a canvas), so the swipe moves that.
    moveSeq = Tween::Sequence().SetLoops(-1).SetTarget(hand);
    if (auto* rect = hand->GetComponent<engine::RectTransform>()) {
        engine::Handle<engine::RectTransform> box(rect);
        // The tween goes on calling these after Start returns, so they hold a handle and a copied
        // alongX, not the raw pointer, and look the rect up at each call.
        auto get = [box, alongX] {
            const engine::RectTransform* r = box.Get();
            return r ? (alongX ? r->anchoredPosition.x : r->anchoredPosition.y) : 0.0f;
        };
        auto set = [box, alongX](float v) {
            if (engine::RectTransform* r = box.Get()) (alongX ? r->anchoredPosition.x : r->anchoredPosition.y) = v;
        };
        moveSeq.Append(Tween::To(get, set, first, 0.7f).SetTarget(hand))
            .Append(Tween::To(get, set, second, 0.7f).SetTarget(hand));
    }
    moveSeq.Pause();
    scaling = true;
}

float PracticePanel::Progress() const {
    return NeedHorizontal > 0 ? (NeedHorizontal - CurrentHorizontal) / NeedHorizontal : 1.0f;
}

// fabs makes either direction count: an axis of -0.5 over 0.02 s takes 0.01 off. With 5 needed and
// 4 missing the bar is at 0.2 and the label says 20%; trunc drops the fraction, so 99.9 shows 99%.
// A need of zero or less counts as full, which avoids dividing by zero.
void PracticePanel::Measure(float a, float dt) {
    CurrentHorizontal -= std::fabs(a * dt);
    if (engine::Image* bar = Filler.Get()) bar->SetFillAmount(Progress());
    if (engine::Text* label = DoneLabel.Get()) {
        const float percent = NeedHorizontal > 0 ? (NeedHorizontal - CurrentHorizontal) * 100 / NeedHorizontal : 100;
        label->text = std::to_string(static_cast<long long>(std::trunc(percent))) + "%";
    }
    if (CurrentHorizontal <= 0)
        if (TutorialManager* m = Manager.Get()) Report(*m);
}

void PracticePanel::Update() {
    const engine::Input* input = GetWorld().GetService<engine::Input>();
    Measure(input ? input->GetAxis(AxisName()) : 0.0f, engine::Time::DeltaTime());
    const bool touching = input && input->TouchCount() > 0;
    // scaling remembers which tween runs, so Play and Pause are called only on the frame the touch
    // state changes.
    if (scaling && touching) {
        scaling = false;
        scaleSeq.Pause();
        moveSeq.Play();
    } else if (!scaling && !touching) {
        scaling = true;
        scaleSeq.Play();
        moveSeq.Pause();
    }
}

void RotateHorizontalPanel::Report(TutorialManager& manager) { manager.HorizontalRotated(); }
void RotateVerticalPanel::Report(TutorialManager& manager) { manager.VerticalMoved(); }
