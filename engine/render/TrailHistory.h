// The recent world positions of TrailRenderer objects, kept by the renderer once a
// frame, and the camera-facing ribbons drawn through them. No GL.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderComponents.h"

namespace engine {

class TrailHistory {
public:
    struct Point {
        Vec3 position{0};
        double time = 0;  // game seconds at which the object was here
    };

    // Records where each live trail's object is at game time `now`, drops points
    // older than the trail's `time`, and forgets trails that were cleared (Clear())
    // since the last step or are no longer live (left out of `trails`).
    void Step(std::span<TrailRenderer* const> trails, double now);

    // Points of one trail, oldest first; empty when unknown.
    std::span<const Point> PointsOf(const TrailRenderer& trail) const;
    std::size_t TrailCount() const { return _trails.size(); }

    struct RibbonVertex {
        Vec3 position{0};
        Color color{};
        float across = 0;  // 0 and 1 at the two edges
    };
    // Two triangles a segment, `width` wide and facing `eye`, alpha fading from the
    // head (now) to nothing at `time` seconds old. Appends to `out`.
    static void BuildRibbon(std::span<const Point> points, double now, float time, float width,
                            const Color& color, const Vec3& eye, std::vector<RibbonVertex>& out);
    // Ribbons of every trail after the last Step.
    void BuildRibbons(double now, const Vec3& eye, std::vector<RibbonVertex>& out) const;

private:
    struct Trail {
        std::vector<Point> points;
        int clears = 0;
        std::uint64_t seen = 0;
        float time = 0.3f, width = 0.08f;
        Color color{};
    };
    static std::uint64_t Key(const TrailRenderer& t);
    std::unordered_map<std::uint64_t, Trail> _trails;
    std::uint64_t _step = 0;
};

}  // namespace engine
