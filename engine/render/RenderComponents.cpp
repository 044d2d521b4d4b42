/*
 * Fills the render components from content fields, and holds the small state changes that game
 * code asks of them between frames. Read methods hand each field to a FieldReader; where a value
 * needs a check or belongs to a material, it goes through a local first. Names of enum values come
 * from tables used both for parsing and for listing. Debug lines are kept per World, with an
 * expiry time, and thinned out when they are read.
 */
#include "engine/render/RenderComponents.h"

#include <algorithm>
#include <utility>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// Each row carries its own value, so unlike an indexed table the order of rows matters only for
// the order EnumNames lists them in.
constexpr std::pair<std::string_view, ShadowMode> kShadowModes[] = {
    {"none", ShadowMode::None}, {"hard", ShadowMode::Hard}, {"soft", ShadowMode::Soft}};
constexpr std::pair<std::string_view, EmissionShape> kEmissionShapes[] = {
    {"point", EmissionShape::Point}, {"sphere", EmissionShape::Sphere}, {"circle", EmissionShape::Circle}};

// Matches exactly, case included; `out` is untouched when the name is unknown.
template <class E, std::size_t N>
bool Parse(const std::pair<std::string_view, E> (&names)[N], std::string_view name, E& out) {
    for (const auto& [n, v] : names)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}
template <class E, std::size_t N>
std::vector<std::string_view> Names(const std::pair<std::string_view, E> (&names)[N]) {
    std::vector<std::string_view> out;
    for (const auto& [n, v] : names) out.push_back(n);
    return out;
}
}  // namespace

bool ParseEnum(std::string_view name, ShadowMode& out) { return Parse(kShadowModes, name, out); }
// The unnamed parameter only selects the overload; its value is not used.
std::vector<std::string_view> EnumNames(ShadowMode) { return Names(kShadowModes); }
bool ParseEnum(std::string_view name, EmissionShape& out) { return Parse(kEmissionShapes, name, out); }
std::vector<std::string_view> EnumNames(EmissionShape) { return Names(kEmissionShapes); }

// The material is written only for fields that Field reports as read, so its other properties
// stay. The writes go to the material _shared points to, and so show on every renderer holding the
// same one.
void MeshRenderer::Read(FieldReader& r) {
    r.Field("Mesh", mesh);
    r.Field("CastShadows", castShadows);
    Color c;
    if (r.Field("Color", c)) _shared->SetColor("_BaseColor", c);
    std::string texture;
    if (r.Field("Texture", texture)) _shared->SetTexture("_BaseMap", texture);
    Vec2 tiling{1};
    if (r.Field("TextureScale", tiling)) _shared->SetTextureScale("_BaseMap", tiling);
}

// The first call replaces _shared with a copy, so SharedMaterial() returns that private copy from
// then on; later calls return it again. SetSharedMaterial clears _own, so the next call after it
// copies anew. _shared must not be null here.
Material& MeshRenderer::OwnMaterial() {
    if (!_own) {
        _shared = std::make_shared<Material>(*_shared);
        _own = true;
    }
    return *_shared;
}

void ParticleSystem::Read(FieldReader& r) {
    r.Field("EmissionEnabled", emissionEnabled);
    r.Field("Rate", rate);
    r.Field("Lifetime", lifetime);
    r.Field("Speed", speed);
    r.Field("Size", size);
    r.Field("Color", color);
    r.Field("Burst", burst);
    r.Field("PlayOnEnable", playOnEnable);
    r.Field("Shape", shape);
    // Read into a local so that a refused value leaves `radius` as it was. The test also refuses
    // NaN.
    float shapeRadius = radius;
    if (r.Field("Radius", shapeRadius)) {
        if (shapeRadius >= 0) radius = shapeRadius;
        else r.Error("Radius", "expected zero or more");
    }
}

void ParticleSystem::OnEnable() {
    if (playOnEnable) Play();
}

// Every call adds the burst again, even when already playing. Two calls with burst 30 before the
// simulator's next step leave 60 pending.
void ParticleSystem::Play() {
    _playing = true;
    if (burst > 0) Emit(burst);
}

// Ends emission by rate only: particles in flight live on, and a burst already pending is still
// emitted.
void ParticleSystem::Stop() { _playing = false; }

void TrailRenderer::Read(FieldReader& r) {
    r.Field("Time", time);
    r.Field("Width", width);
    r.Field("Color", color);
}

void LaserBeam::Read(FieldReader& r) {
    r.Field("Length", length);
    r.Field("Width", width);
    r.Field("Color", color);
}

void LineRenderer::Read(FieldReader& r) {
    r.Field("Width", width);
    r.Field("Color", color);
    r.Field("UseWorldSpace", useWorldSpace);
    r.Field("Positions", _positions);
}

// A negative count is taken as 0, since the cast to size_t would otherwise turn it into a huge
// size.
void LineRenderer::SetPositionCount(int count) { _positions.resize(static_cast<std::size_t>(std::max(count, 0))); }

void LineRenderer::SetPosition(int index, const Vec3& position) {
    if (index < 0 || index >= PositionCount()) {
        Log::Error(Str("LineRenderer on '", Name(), "': point ", index, " of ", PositionCount(), "; ignored"));
        return;
    }
    _positions[static_cast<std::size_t>(index)] = position;
}

// Out of range gives zero without logging, unlike SetPosition.
Vec3 LineRenderer::GetPosition(int index) const {
    return index >= 0 && index < PositionCount() ? _positions[static_cast<std::size_t>(index)] : Vec3(0);
}

// Returns a fresh vector in both cases, so callers may keep or change it. Local points are
// transformed on each call and so follow the object as it moves.
std::vector<Vec3> LineRenderer::WorldPositions() const {
    if (useWorldSpace) return _positions;
    std::vector<Vec3> out;
    out.reserve(_positions.size());
    for (const Vec3& p : _positions) out.push_back(GetTransform().TransformPoint(p));
    return out;
}

void Light::Read(FieldReader& r) {
    r.Field("Color", color);
    r.Field("Intensity", intensity);
    r.Field("Shadows", shadows);
}

namespace {
// The current world's lines.
struct DebugLineList {
    std::vector<DebugDraw::Line> lines;
};
}  // namespace

void DebugDraw::DrawLine(const Vec3& from, const Vec3& to, const Color& color, float seconds) {
    World* w = World::Current();
    // Leaves before touching the World's list, so with the switch off a call stores nothing.
    if (!Enabled || !w) return;
    // At 4096 lines the oldest 1024 go in one block, leaving room for 1024 more before the vector
    // has to shift its contents again.
    auto& lines = w->Local<DebugLineList>().lines;
    // Bounded: a debug view never needs more, and headless runs never read them.
    if (lines.size() >= 4096) lines.erase(lines.begin(), lines.begin() + 1024);
    // Expiry is on the real-time clock, the same one Lines() compares with.
    lines.push_back({from, to, color, w->GetClock().realTime + seconds});
}

// The reference is to the World's own list, so a later DrawLine, Lines or Clear can change it; use
// it at once. A line whose time equals `now` is kept, so one drawn for 0 seconds still shows while
// the clock has not moved.
const std::vector<DebugDraw::Line>& DebugDraw::Lines() {
    // Gives the reference something that outlives the call when there is no World.
    static const std::vector<Line> kNone;
    World* w = World::Current();
    if (!w) return kNone;
    auto& lines = w->Local<DebugLineList>().lines;
    const double now = w->GetClock().realTime;
    std::erase_if(lines, [now](const Line& l) { return l.until < now; });
    return lines;
}

void DebugDraw::Clear() {
    if (World* w = World::Current()) w->Local<DebugLineList>().lines.clear();
}

// Each component type of the header is registered under its kTypeName; a new one needs its own
// line here.
void RegisterRenderComponents() {
    ComponentRegistry::Register<MeshRenderer>(MeshRenderer::kTypeName);
    ComponentRegistry::Register<ParticleSystem>(ParticleSystem::kTypeName);
    ComponentRegistry::Register<TrailRenderer>(TrailRenderer::kTypeName);
    ComponentRegistry::Register<LaserBeam>(LaserBeam::kTypeName);
    ComponentRegistry::Register<LineRenderer>(LineRenderer::kTypeName);
    ComponentRegistry::Register<Light>(Light::kTypeName);
}

}  // namespace engine
