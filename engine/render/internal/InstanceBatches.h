// Groups mesh instances into draw batches, one per mesh, texture and blend mode,
// with every batch's instances laid out together for one instance buffer. No GL.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/render/CameraMath.h"

namespace engine::render_internal {

// One instance as the mesh shader reads it (96 bytes).
struct InstanceData {
    Mat4 model{1.0f};
    Vec4 color{1};
    Vec4 uv{1, 1, 0, 0};  // texture scale x, y; texture offset x, y
};
static_assert(sizeof(InstanceData) == 96);

// The part of the view's depth a batch is drawn in: all of it, or only up to or only
// beyond the distance where shadows have faded out (an instance reaching across it is
// drawn in both, clipped there, its far side without shadow lookups).
enum class DepthRange : std::uint8_t { Whole, UpToShadowReach, BeyondShadowReach };

struct BatchKey {
    int mesh = 0;      // [Limit: 0..2^29)
    int texture = 0;   // [Limit: 0..2^30)
    bool transparent = false;
    bool shadowed = false;  // drawn by the shader that samples the sun's shadow map
    DepthRange range = DepthRange::Whole;
    // Shadowed keys sort before unshadowed ones: the shader changes once a pass, and
    // the draws that must wait for the shadow map come first (see Renderer::MainPass).
    std::uint64_t Packed() const {
        return (static_cast<std::uint64_t>(!shadowed) << 62) | (static_cast<std::uint64_t>(range) << 60) |
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(mesh)) << 31) |
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(texture)) << 1) | (transparent ? 1u : 0u);
    }
};

struct Batch {
    BatchKey key;
    std::uint32_t first = 0;  // index of the first instance in Instances()
    std::uint32_t count = 0;
    float farthest = 0;       // metres from the eye of its farthest instance
};

class InstanceBatches {
public:
    // Forgets the instances; keeps the storage for the next frame.
    void Clear();
    // `distance`: from the eye, to order see-through instances.
    void Add(const BatchKey& key, const InstanceData& instance, float distance);
    // Lays the instances out: opaque batches first, then see-through batches far to
    // near, each of those with its instances far to near.
    void Finish();

    std::span<const InstanceData> Instances() const { return _laidOut; }
    std::span<const Batch> Batches() const { return _batches; }
    std::size_t InstanceCount() const { return _laidOut.size(); }

private:
    struct Bucket {
        BatchKey key;
        std::vector<InstanceData> instances;
        std::vector<float> distances;
    };
    std::vector<Bucket> _buckets;
    std::unordered_map<std::uint64_t, std::size_t> _index;
    std::vector<InstanceData> _laidOut;
    std::vector<Batch> _batches;
    std::vector<std::uint32_t> _order;
};

}  // namespace engine::render_internal
