#include "engine/physics/ProxyPairCache.h"

#include <algorithm>

namespace engine::physics_detail {

btBroadphasePair* ProxyPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() > before) {  // new, not found or filtered out
        _partners[a].push_back(b);
        _partners[b].push_back(a);
    }
    return pair;
}

void* ProxyPairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    if (getNumOverlappingPairs() < before) {
        Forget(a, b);
        Forget(b, a);
    }
    return info;
}

void ProxyPairCache::Forget(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    auto it = _partners.find(a);
    if (it == _partners.end()) return;
    std::vector<btBroadphaseProxy*>& list = it->second;
    list.erase(std::find(list.begin(), list.end(), b));
    if (list.empty()) _partners.erase(it);
}

void ProxyPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto it = _partners.find(proxy);
    if (it == _partners.end()) return;
    for (btBroadphaseProxy* other : it->second)
        if (btBroadphasePair* pair = findPair(proxy, other)) cleanOverlappingPair(*pair, dispatcher);
}

void ProxyPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto it = _partners.find(proxy);
    if (it == _partners.end()) return;
    // Each removal edits the list: walk a copy.
    _scratch = it->second;
    for (btBroadphaseProxy* other : _scratch) removeOverlappingPair(proxy, other, dispatcher);
}

std::size_t ProxyPairCache::PairsOf(const btBroadphaseProxy* proxy) const {
    auto it = _partners.find(proxy);
    return it == _partners.end() ? 0 : it->second.size();
}

}  // namespace engine::physics_detail
