#include "engine/render/RenderComponents.h"

#include <algorithm>
#include <utility>

#include "engine/core/Content.h"
#include "engine/core/World.h"

namespace engine {

namespace {
bool ReadShadowMode(FieldReader& r, const char* name, ShadowMode& out) {
    std::string s;
    if (!r.Field(name, s)) return false;
    if (s == "none") out = ShadowMode::None;
    else if (s == "hard") out = ShadowMode::Hard;
    else if (s == "soft") out = ShadowMode::Soft;
    else r.Error(name, "expected none, hard or soft");
    return true;
}
}  // namespace

bool ParseEnum(std::string_view name, EmissionShape& out) {
    static constexpr std::pair<std::string_view, EmissionShape> kNames[] = {
        {"point", EmissionShape::Point}, {"sphere", EmissionShape::Sphere}, {"circle", EmissionShape::Circle}};
    for (const auto& [n, v] : kNames)
        if (n == name) {
            out = v;
            return true;
        }
    return false;
}

void MeshRenderer::Read(FieldReader& r) {
    r.Field("mesh", mesh);
    r.Field("castShadows", castShadows);
    Color c;
    if (r.Field("color", c)) _shared->SetColor("_BaseColor", c);
    std::string texture;
    if (r.Field("texture", texture)) _shared->SetTexture("_BaseMap", texture);
    Vec2 tiling;
    if (r.Field("textureScale", tiling)) _shared->SetTextureScale("_BaseMap", tiling);
}

Material& MeshRenderer::OwnMaterial() {
    if (!_own) {
        _shared = std::make_shared<Material>(*_shared);
        _own = true;
    }
    return *_shared;
}

void ParticleSystem::Read(FieldReader& r) {
    r.Field("emissionEnabled", emissionEnabled);
    r.Field("rate", rate);
    r.Field("lifetime", lifetime);
    r.Field("speed", speed);
    r.Field("size", size);
    r.Field("color", color);
    r.Field("burst", burst);
    r.Field("playOnEnable", playOnEnable);
    r.Field("shape", shape);
    float shapeRadius = radius;
    if (r.Field("radius", shapeRadius)) {
        if (shapeRadius >= 0) radius = shapeRadius;
        else r.Error("radius", "expected zero or more");
    }
}

void ParticleSystem::OnEnable() {
    if (playOnEnable) Play();
}

void ParticleSystem::Play() {
    _playing = true;
    if (burst > 0) Emit(burst);
}

void ParticleSystem::Stop() { _playing = false; }

void TrailRenderer::Read(FieldReader& r) {
    r.Field("time", time);
    r.Field("width", width);
    r.Field("color", color);
}

void LaserBeam::Read(FieldReader& r) {
    r.Field("length", length);
    r.Field("width", width);
    r.Field("color", color);
}

void Light::Read(FieldReader& r) {
    r.Field("color", color);
    r.Field("intensity", intensity);
    ReadShadowMode(r, "shadows", shadows);
}

namespace {
// The current world's lines.
struct DebugLineList {
    std::vector<DebugDraw::Line> lines;
};
}  // namespace

void DebugDraw::DrawLine(const Vec3& from, const Vec3& to, const Color& color, float seconds) {
    World* w = World::Current();
    if (!Enabled || !w) return;
    auto& lines = w->Local<DebugLineList>().lines;
    // Bounded: a debug view never needs more, and headless runs never read them.
    if (lines.size() >= 4096) lines.erase(lines.begin(), lines.begin() + 1024);
    lines.push_back({from, to, color, w->GetClock().realTime + seconds});
}

const std::vector<DebugDraw::Line>& DebugDraw::Lines() {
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

void RegisterRenderComponents() {
    ComponentRegistry::Register<MeshRenderer>(MeshRenderer::kTypeName);
    ComponentRegistry::Register<ParticleSystem>(ParticleSystem::kTypeName);
    ComponentRegistry::Register<TrailRenderer>(TrailRenderer::kTypeName);
    ComponentRegistry::Register<LaserBeam>(LaserBeam::kTypeName);
    ComponentRegistry::Register<Light>(Light::kTypeName);
}

}  // namespace engine
