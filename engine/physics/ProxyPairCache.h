// Bullet's hashed pair cache that also knows the partners of every broadphase proxy.
// Bullet drops a leaving proxy's pairs by walking every pair in the world (twice), so
// making or removing N bodies among N others cost N² pair visits; here a leaving proxy
// visits only its own pairs. Internal to engine/physics.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstddef>
#include <unordered_map>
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
    // Calls f(other) for each proxy the proxy is paired with, in the order the pairs
    // came; f must not add or remove pairs.
    template <class F>
    void ForEachPartner(const btBroadphaseProxy* proxy, F&& f) const {
        if (auto it = _partners.find(proxy); it != _partners.end())
            for (btBroadphaseProxy* other : it->second) f(other);
    }

private:
    void Forget(btBroadphaseProxy* a, btBroadphaseProxy* b);

    // Looked up by proxy, never walked: the partner lists keep the order pairs came in.
    std::unordered_map<const btBroadphaseProxy*, std::vector<btBroadphaseProxy*>> _partners;
    std::vector<btBroadphaseProxy*> _scratch;
};

}  // namespace engine::physics_detail
