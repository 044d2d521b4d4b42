// A character's parachute: open while the character falls from its spawn socket, it
// gives the hands their grip points, and folds away when the landing check calls
// Close. The parachute object is a child of the character until then, so it falls with
// it; Close detaches it where it is, flattens and sinks it over AnimSpeed game seconds
// and destroys it right then.
#pragma once

#include "engine/core/Content.h"

class Parachute : public engine::Component {
public:
    COMPONENT_TYPE("Parachute")
    void Read(engine::FieldReader& r) override;

    engine::ObjectRef LeftSocket;   // grip point of the left hand while hanging
    engine::ObjectRef RightSocket;  // grip point of the right hand
    float AnimSpeed = 2;            // seconds of the fold, and until the object goes [Limit: >= 0]

    void Start() override { OpenNow(); }

    // Shows the canopy at its full size.
    void OpenNow();
    // Detaches the parachute keeping its world pose, folds it to a tenth of its height
    // while it sinks 3 m, and destroys its object AnimSpeed seconds later. Only the
    // first call does anything.
    void Close();
    bool Closing() const { return _closing; }

private:
    engine::Routine DestroyAfter(float seconds);

    bool _closing = false;
};
