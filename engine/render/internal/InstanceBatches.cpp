/*
 * Sorts instances into one bucket per packed key, then flattens the buckets into a single array,
 * with a batch record marking each bucket's run in it. A frame runs Clear, then Add per instance,
 * then Finish; what Add stores shows in the output only after Finish. Finish rebuilds its output
 * from the buckets and leaves them filled.
 */
#include "engine/render/internal/InstanceBatches.h"

#include <algorithm>
#include <numeric>

namespace engine::render_internal {

void InstanceBatches::Clear() {
    // Buckets are emptied, not removed, because _index still holds their positions.
    for (Bucket& b : _buckets) {
        b.instances.clear();
        b.distances.clear();
    }
    _laidOut.clear();
    _batches.clear();
}

void InstanceBatches::Add(const BatchKey& key, const InstanceData& instance, float distance) {
    // The size before the push is the position the new bucket takes.
    auto [it, fresh] = _index.try_emplace(key.Packed(), _buckets.size());
    if (fresh) _buckets.push_back({key, {}, {}});
    Bucket& b = _buckets[it->second];
    b.instances.push_back(instance);
    b.distances.push_back(distance);
}

void InstanceBatches::Finish() {
    _laidOut.clear();
    _batches.clear();
    // Opaque buckets in a fixed order (by key), so state changes repeat frame to frame.
    std::vector<std::size_t> opaque, clear;
    for (std::size_t i = 0; i < _buckets.size(); ++i) {
        // Keys from earlier frames may have no instances now; max_element and front() below need
        // at least one.
        if (_buckets[i].instances.empty()) continue;
        (_buckets[i].key.transparent ? clear : opaque).push_back(i);
    }
    std::sort(opaque.begin(), opaque.end(),
              [this](std::size_t a, std::size_t b) { return _buckets[a].key.Packed() < _buckets[b].key.Packed(); });
    for (std::size_t i : opaque) {
        const Bucket& b = _buckets[i];
        Batch batch{b.key, static_cast<std::uint32_t>(_laidOut.size()), static_cast<std::uint32_t>(b.instances.size()),
                    *std::max_element(b.distances.begin(), b.distances.end())};
        _laidOut.insert(_laidOut.end(), b.instances.begin(), b.instances.end());
        _batches.push_back(batch);
    }

    std::vector<Batch> transparent;
    for (std::size_t i : clear) {
        const Bucket& b = _buckets[i];
        _order.resize(b.instances.size());
        std::iota(_order.begin(), _order.end(), 0u);
        // Sorts indices, not instances: distances 2, 9, 5 give order 1, 2, 0 and farthest 9.
        std::stable_sort(_order.begin(), _order.end(),
                         [&b](std::uint32_t x, std::uint32_t y) { return b.distances[x] > b.distances[y]; });
        Batch batch{b.key, static_cast<std::uint32_t>(_laidOut.size()), static_cast<std::uint32_t>(b.instances.size()),
                    b.distances[_order.front()]};
        for (std::uint32_t k : _order) _laidOut.push_back(b.instances[k]);
        transparent.push_back(batch);
    }
    // Only the records move, so `first` may not ascend across see-through batches.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const Batch& a, const Batch& b) { return a.farthest > b.farthest; });
    _batches.insert(_batches.end(), transparent.begin(), transparent.end());
}

}  // namespace engine::render_internal
