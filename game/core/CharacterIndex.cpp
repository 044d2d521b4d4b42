#include "game/core/CharacterIndex.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/core/CharacterParameters.h"

namespace {
bool Finite(const engine::Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
}  // namespace

bool CharacterIndex::Stale(const engine::World& world, const Roster& roster) const {
    if (!_valid || &world != _world || !world.InFrame() || world.GetClock().frameCount != _frame) return true;
    // A death erases from the roster and a join appends to it: either changes the size,
    // and the two together change the last entry.
    if (roster.size() != _rosterSize || roster.data() != _rosterData) return true;
    return !roster.empty() && !(roster.back().Id() == _rosterBack);
}

void CharacterIndex::Rebuild(const engine::World& world, const Roster& roster) {
    ++_rebuilds;
    _valid = true;
    _world = &world;
    _frame = world.GetClock().frameCount;
    _rosterSize = roster.size();
    _rosterData = roster.data();
    _rosterBack = roster.empty() ? engine::HandleTable::Id{} : roster.back().Id();
    _byOrder.resize(roster.size());
    _foundBits.assign((roster.size() + 63) / 64, 0);
    _foundWords.assign((_foundBits.size() + 63) / 64, 0);

    // Who is there and where, and the bounds of the finite positions.
    _entries.clear();
    _loose.clear();
    _placed.clear();
    double minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (std::size_t i = 0; i < roster.size(); ++i) {
        // Destroyed ones never come back; the dead are kept (health is tested per query).
        const CharacterParameters* c = roster[i].Get();
        if (!c) continue;
        const Entry e{c->GetTransform().Position(), static_cast<std::uint32_t>(i), roster[i]};
        if (!Finite(e.at)) {
            _loose.push_back(e);
            continue;
        }
        if (_placed.empty()) {
            minX = maxX = e.at.x;
            minZ = maxZ = e.at.z;
        } else {
            minX = std::min(minX, double(e.at.x));
            maxX = std::max(maxX, double(e.at.x));
            minZ = std::min(minZ, double(e.at.z));
            maxZ = std::max(maxZ, double(e.at.z));
        }
        _placed.push_back(e);
    }

    // Cells: as asked, doubled until the grid has at most a few cells per character.
    const double maxCells = std::max<double>(64, 4.0 * double(_placed.size()));
    double cell = _cellSize;
    double nx = 1, nz = 1;
    for (;;) {
        nx = std::floor((maxX - minX) / cell) + 1;
        nz = std::floor((maxZ - minZ) / cell) + 1;
        if (nx * nz <= maxCells) break;
        cell *= 2;
    }
    _cell = cell;
    _nx = static_cast<int>(nx);
    _nz = static_cast<int>(nz);
    _originX = minX;
    _originZ = minZ;

    // Counting sort by cell; stable, so every cell keeps roster order.
    _cellStart.assign(static_cast<std::size_t>(_nx) * static_cast<std::size_t>(_nz) + 1, 0);
    _cellOf.resize(_placed.size());
    for (std::size_t k = 0; k < _placed.size(); ++k) {
        const int ix = std::min(_nx - 1, static_cast<int>((double(_placed[k].at.x) - minX) / cell));
        const int iz = std::min(_nz - 1, static_cast<int>((double(_placed[k].at.z) - minZ) / cell));
        _cellOf[k] = static_cast<std::uint32_t>(iz * _nx + ix);
        ++_cellStart[_cellOf[k] + 1];
    }
    for (std::size_t i = 1; i < _cellStart.size(); ++i) _cellStart[i] += _cellStart[i - 1];
    _entries.resize(_placed.size());
    _cursor.assign(_cellStart.begin(), _cellStart.end() - 1);
    for (std::size_t k = 0; k < _placed.size(); ++k) _entries[_cursor[_cellOf[k]]++] = _placed[k];
}

void CharacterIndex::Visit(const Entry& e, const Query& q, float limit, float reach2) {
    engine::Vec3 d = e.at - q.center;
    if (q.horizontal) d.y = 0;
    if (glm::dot(d, d) > reach2) return;  // too far at the rebuild to be within now
    CharacterParameters* c = e.character.Get();
    if (!c || !(c->CurrentHealth > 0)) return;
    d = c->GetTransform().Position() - q.center;
    if (q.horizontal) d.y = 0;
    const float d2 = glm::dot(d, d);
    if (q.includeEdge ? !(d2 > limit) : d2 < limit) {
        const std::uint32_t word = e.order / 64;
        _foundWords[word / 64] |= std::uint64_t(1) << (word % 64);
        _foundBits[word] |= std::uint64_t(1) << (e.order % 64);
        _byOrder[e.order] = c;
        ++_foundCount;
    }
}

void CharacterIndex::Find(const engine::World& world, const Roster& roster, const Query& q,
                          std::vector<CharacterParameters*>& out) {
    out.clear();
    if (Stale(world, roster)) Rebuild(world, roster);
    _foundCount = 0;
    // The same square the callers' scans compare against.
    const float limit = q.radius * q.radius;

    int ix0 = 0, ix1 = _nx - 1, iz0 = 0, iz1 = _nz - 1;
    float reach2 = std::numeric_limits<float>::infinity();
    // A limit that is not finite, or a centre that is not, compares the same for every
    // position (everyone or nobody): visit them all.
    if (std::isfinite(limit) && Finite(q.center)) {
        // A little over, so that rounding never drops one on the edge.
        const double reach = std::sqrt(double(limit)) * (1 + 1e-5) + kSlack;
        reach2 = static_cast<float>(reach * reach);
        const double lx = std::floor((q.center.x - reach - _originX) / _cell);
        const double hx = std::floor((q.center.x + reach - _originX) / _cell);
        const double lz = std::floor((q.center.z - reach - _originZ) / _cell);
        const double hz = std::floor((q.center.z + reach - _originZ) / _cell);
        if (hx < 0 || hz < 0 || lx > _nx - 1 || lz > _nz - 1) {
            ix0 = 0, ix1 = -1;  // the circle misses the grid
        } else {
            ix0 = static_cast<int>(std::max(0.0, lx));
            ix1 = static_cast<int>(std::min(double(_nx - 1), hx));
            iz0 = static_cast<int>(std::max(0.0, lz));
            iz1 = static_cast<int>(std::min(double(_nz - 1), hz));
        }
    }
    for (int iz = iz0; iz <= iz1 && ix0 <= ix1; ++iz) {
        // The cells of a row are next to each other in _entries.
        const std::size_t row = static_cast<std::size_t>(iz) * static_cast<std::size_t>(_nx);
        const std::uint32_t begin = _cellStart[row + static_cast<std::size_t>(ix0)];
        const std::uint32_t end = _cellStart[row + static_cast<std::size_t>(ix1) + 1];
        for (std::uint32_t k = begin; k < end; ++k) Visit(_entries[k], q, limit, reach2);
    }
    for (const Entry& e : _loose) Visit(e, q, limit, std::numeric_limits<float>::infinity());

    // Cells come in grid order: read the found bits back in roster order, clearing them.
    out.reserve(_foundCount);
    for (std::size_t i = 0; i < _foundWords.size() && out.size() < _foundCount; ++i) {
        for (std::uint64_t words = std::exchange(_foundWords[i], 0); words; words &= words - 1) {
            const std::size_t word = i * 64 + static_cast<std::size_t>(std::countr_zero(words));
            for (std::uint64_t bits = std::exchange(_foundBits[word], 0); bits; bits &= bits - 1)
                out.push_back(_byOrder[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
        }
    }
}
