/*
 * Samples the positions of the trail objects handed to Step and turns the samples into triangles.
 * Step copies each trail's time, width and colour next to its points, so BuildRibbons works from
 * this store alone and touches no TrailRenderer. Both need the same clock for `now`, since a
 * point's age is the difference between the two calls' times.
 */
#include "engine/render/TrailHistory.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// Closer than this to the newest kept point, the head moves instead of a point being added.
constexpr float kMinSegment = 0.05f;
constexpr std::size_t kMaxPoints = 256;
}  // namespace

// The generation is part of the key, so ids that share an index but differ in generation have
// separate histories. Index 3 with generation 2 gives 0x0000000300000002.
std::uint64_t TrailHistory::Key(const TrailRenderer& t) {
    const HandleTable::Id id = t.HandleId();
    return (static_cast<std::uint64_t>(id.index) << 32) | id.generation;
}

void TrailHistory::Step(std::span<TrailRenderer* const> trails, double now) {
    ++_step;
    for (TrailRenderer* tr : trails) {
        if (!tr) continue;
        auto [it, fresh] = _trails.try_emplace(Key(*tr));
        Trail& t = it->second;
        if (fresh || t.clears != tr->Clears()) {
            t.points.clear();
            t.clears = tr->Clears();
        }
        t.seen = _step;
        t.time = tr->time;
        t.width = tr->width;
        t.color = tr->color;

        std::erase_if(t.points, [&](const Point& p) { return now - p.time > t.time; });
        const Vec3 here = tr->GetTransform().Position();
        // The newest point slides with the object until it is a segment away from the one before.
        const std::size_t n = t.points.size();
        // Measuring from the newest point instead would let a slow object drag one head along and
        // never add a point. With points at 0 and 0.03 m, a step to 0.04 moves the head there,
        // while a step to 0.06 adds a third point.
        if (n >= 2 && glm::distance(t.points[n - 2].position, here) < kMinSegment)
            t.points.back() = {here, now};
        else
            t.points.push_back({here, now});
        if (t.points.size() > kMaxPoints) t.points.erase(t.points.begin(), t.points.end() - kMaxPoints);
    }
    // _step was raised at the top, so an entry with an older number was absent from `trails`.
    std::erase_if(_trails, [this](const auto& kv) { return kv.second.seen != _step; });
}

std::span<const TrailHistory::Point> TrailHistory::PointsOf(const TrailRenderer& trail) const {
    auto it = _trails.find(Key(trail));
    if (it == _trails.end()) return {};
    // The span looks into the stored vector, so it must not be kept across the next Step.
    return it->second.points;
}

void TrailHistory::BuildRibbon(std::span<const Point> points, double now, float time, float width,
                               const Color& color, const Vec3& eye, std::vector<RibbonVertex>& out) {
    if (points.size() < 2 || time <= 0) return;
    auto edge = [&](std::size_t i, Vec3& left, Vec3& right, Color& c) {
        const Vec3 p = points[i].position;
        const Vec3 prev = points[i == 0 ? 0 : i - 1].position;
        const Vec3 next = points[std::min(i + 1, points.size() - 1)].position;
        // An end point stands in for its own missing neighbour, so the direction there comes from
        // a single segment.
        Vec3 side = glm::cross(next - prev, eye - p);
        side = NormalizedOrZero(side) * (width * 0.5f);
        left = p - side;
        right = p + side;
        c = color;
        const float age = static_cast<float>(now - points[i].time);
        // With `time` 0.3, a point 0.15 s old keeps half its alpha.
        c.a *= std::clamp(1 - age / time, 0.0f, 1.0f);
    };
    Vec3 l0, r0, l1, r1;
    Color c0, c1;
    edge(0, l0, r0, c0);
    for (std::size_t i = 1; i < points.size(); ++i) {
        edge(i, l1, r1, c1);
        out.push_back({l0, c0, 0});
        out.push_back({r0, c0, 1});
        out.push_back({r1, c1, 1});
        out.push_back({l0, c0, 0});
        out.push_back({r1, c1, 1});
        out.push_back({l1, c1, 0});
        // The next segment starts from these same corners, so neighbours meet without a gap.
        l0 = l1;
        r0 = r1;
        c0 = c1;
    }
}

void TrailHistory::BuildRibbons(double now, const Vec3& eye, std::vector<RibbonVertex>& out) const {
    for (const auto& [key, t] : _trails) BuildRibbon(t.points, now, t.time, t.width, t.color, eye, out);
}

}  // namespace engine
