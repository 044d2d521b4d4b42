/*
 * Keeps, beside Bullet's own hash of overlapping pairs, a list of partners for each proxy, with
 * every pair filed under both of its ends. Adding and removing go through the base class first,
 * and the lists follow only when its pair count has changed. Cleaning or dropping a proxy then
 * walks that proxy's own list.
 */
#include "engine/physics/ProxyPairCache.h"

namespace engine::physics_detail {

btBroadphasePair* ProxyPairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() > before) {  // new, not found or filtered out
        Remember(a, b);
        Remember(b, a);
    }
    return pair;
}

void* ProxyPairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    // The count tells whether a pair went, since the info of a removed pair may itself be null.
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    if (getNumOverlappingPairs() < before) {
        Forget(a, b);
        Forget(b, a);
    }
    return info;
}

void ProxyPairCache::Remember(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    std::vector<btBroadphaseProxy*>& list = _partners[a];
    // Taken before the push, the size is the slot b is about to fill.
    _place[{a, b}] = list.size();
    list.push_back(b);
}

void ProxyPairCache::Forget(const btBroadphaseProxy* a, const btBroadphaseProxy* b) {
    const auto place = _place.find({a, b});
    if (place == _place.end()) return;
    const std::size_t i = place->second;
    _place.erase(place);
    auto it = _partners.find(a);
    std::vector<btBroadphaseProxy*>& list = it->second;
    // The last partner takes the place of the one leaving.
    if (i + 1 != list.size()) {
        list[i] = list.back();
        // From [p, q, r], dropping p moves r to slot 0, so its place must change from 2 to 0.
        _place[{a, list[i]}] = i;
    }
    list.pop_back();
    if (list.empty()) _partners.erase(it);
}

void ProxyPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto it = _partners.find(proxy);
    if (it == _partners.end()) return;
    // Cleaning leaves the pair in the cache, so the list can be walked directly.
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
