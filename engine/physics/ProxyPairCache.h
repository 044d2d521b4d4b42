// Bullet's hashed pair cache that also knows the partners of every broadphase proxy.
// Bullet drops a leaving proxy's pairs by walking every pair in the world (twice), so
// making or removing N bodies among N others cost N² pair visits; here a leaving proxy
// visits only its own pairs, and dropping one pair costs the same however many pairs
// its proxies are in (a crowd made in one place starts with thousands each).
// Internal to engine/physics.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::physics_detail {

class ProxyPairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;

    // How many pairs the proxy is in (for tests).
    std::size_t PairsOf(const btBroadphaseProxy* proxy) const;
    // Calls f(other) for each proxy the proxy is paired with; f must not add or remove
    // pairs. The order follows from the order pairs came and went in (a dropped
    // partner's place goes to the last), never from addresses.
    template <class F>
    void ForEachPartner(const btBroadphaseProxy* proxy, F&& f) const {
        if (auto it = _partners.find(proxy); it != _partners.end())
            for (btBroadphaseProxy* other : it->second) f(other);
    }

private:
    using Key = std::pair<const btBroadphaseProxy*, const btBroadphaseProxy*>;  // (owner, partner)
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            const auto a = reinterpret_cast<std::uintptr_t>(k.first);
            const auto b = reinterpret_cast<std::uintptr_t>(k.second);
            return std::hash<std::uintptr_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
        }
    };
    void Remember(btBroadphaseProxy* a, btBroadphaseProxy* b);
    void Forget(const btBroadphaseProxy* a, const btBroadphaseProxy* b);

    // Looked up by proxy, never walked in hash order.
    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> _partners;
    // Where b stands in a's partner list, for both (a, b) and (b, a).
    std::unordered_map<Key, std::size_t, KeyHash> _place;
    std::vector<btBroadphaseProxy*> _scratch;
};

}  // namespace engine::physics_detail
