// What the renderer draws, as plain data on scene objects. Headless runs keep and
// update this data without drawing it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {

enum class ShadowMode { None, Hard, Soft };
// Content names: "none", "hard", "soft".
bool ParseEnum(std::string_view name, ShadowMode& out);
std::vector<std::string_view> EnumNames(ShadowMode);

// A primitive or procedural mesh drawn with a material. Content sets its shared
// material's "_BaseColor" ("Color"), "_BaseMap" ("Texture") and that texture's
// tiling ("TextureScale": [x, y]).
class MeshRenderer : public Component {
public:
    COMPONENT_TYPE("MeshRenderer")
    void Read(FieldReader& r) override;

    // "box", "sphere", "capsule", "cylinder", "plane", "dome", "humanoid", ...
    std::string mesh = "box";
    bool castShadows = true;

    // The material this renderer shares with others built from the same recipe.
    const std::shared_ptr<Material>& SharedMaterial() const { return _shared; }
    void SetSharedMaterial(std::shared_ptr<Material> m) { _shared = std::move(m); _own = false; }
    // This renderer's own instance, copied from the shared one on first use.
    Material& OwnMaterial();

private:
    std::shared_ptr<Material> _shared = std::make_shared<Material>();
    bool _own = false;
};

// Where a particle system's particles are born. The shape sits in its object's local
// space, so the object's world position, rotation and scale place and size it.
enum class EmissionShape {
    Point,   // at the object's position, in all directions (rotation and scale unused)
    Sphere,  // anywhere inside a ball of `radius`, moving out from its centre
    Circle,  // on a ring of `radius` in the local XY plane, rising along local +z
             // within 30 degrees of it
};
// Content names: "point", "sphere", "circle".
bool ParseEnum(std::string_view name, EmissionShape& out);
std::vector<std::string_view> EnumNames(EmissionShape);

// A particle effect. Emission can be switched; bursts are counted for the renderer.
class ParticleSystem : public Component {
public:
    COMPONENT_TYPE("ParticleSystem")
    void Read(FieldReader& r) override;
    void OnEnable() override;

    bool emissionEnabled = true;
    float rate = 20;         // particles per second while emitting
    float lifetime = 1;      // seconds a particle lives
    float speed = 2;         // metres per second
    float size = 0.2f;
    Color color{};
    int burst = 0;           // particles emitted at once when played
    bool playOnEnable = true;
    EmissionShape shape = EmissionShape::Point;
    float radius = 0.5f;     // of the sphere or circle, in local units [Limit: >= 0]

    void Play();
    void Stop();
    bool IsPlaying() const { return _playing; }
    void Emit(int count) { _pendingBurst += count; }
    int TakePendingBurst() {
        const int n = _pendingBurst;
        _pendingBurst = 0;
        return n;
    }

private:
    bool _playing = false;
    int _pendingBurst = 0;
};

// A ribbon behind a moving object.
class TrailRenderer : public Component {
public:
    COMPONENT_TYPE("TrailRenderer")
    void Read(FieldReader& r) override;

    float time = 0.3f;   // seconds a point stays
    float width = 0.08f;
    Color color{};

    void Clear() { ++_clears; }
    int Clears() const { return _clears; }

private:
    int _clears = 0;
};

// The visible beam of a laser weapon: shown or not, from its object forward.
class LaserBeam : public Component {
public:
    COMPONENT_TYPE("LaserBeam")
    void Read(FieldReader& r) override;

    float length = 200;
    float width = 0.06f;
    Color color{1, 0.2f, 0.2f, 1};

    void StartShowing() { _showing = true; }
    void StopShowing() { _showing = false; }
    bool Showing() const { return _showing; }

private:
    bool _showing = false;
};

// A polyline through points, drawn as a flat band facing the camera (a beam that
// stops where it hits, a tether). Points are world positions, or with useWorldSpace
// off positions in the object's own space, so the line moves with it.
class LineRenderer : public Component {
public:
    COMPONENT_TYPE("LineRenderer")
    void Read(FieldReader& r) override;

    float width = 0.05f;  // metres
    Color color{1, 1, 1, 1};
    bool useWorldSpace = true;

    int PositionCount() const { return static_cast<int>(_positions.size()); }
    // New points start at the origin; dropped ones are gone.
    void SetPositionCount(int count);
    // An index outside 0..PositionCount()-1 is ignored (a misuse, logged).
    void SetPosition(int index, const Vec3& position);
    Vec3 GetPosition(int index) const;  // zero outside the range
    // The points in world space, as they are drawn.
    std::vector<Vec3> WorldPositions() const;

private:
    std::vector<Vec3> _positions;
};

// A directional light.
class Light : public Component {
public:
    COMPONENT_TYPE("Light")
    void Read(FieldReader& r) override;
    Color color{1, 0.97f, 0.9f, 1};
    float intensity = 1;
    ShadowMode shadows = ShadowMode::Soft;
};

// Lines for the debug view, kept for a while by the current World, drawn only when
// the debug view is on.
class DebugDraw {
public:
    struct Line {
        Vec3 from, to;
        Color color;
        double until;  // real time at which it goes
    };
    // Off unless a debug view asks for lines; then DrawLine keeps them. One switch for
    // the process, set before Worlds run.
    static inline bool Enabled = false;
    static void DrawLine(const Vec3& from, const Vec3& to, const Color& color, float seconds);
    // Lines still alive now; expired ones are dropped.
    static const std::vector<Line>& Lines();
    static void Clear();
};

void RegisterRenderComponents();

}  // namespace engine
