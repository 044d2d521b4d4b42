// A uniform grid over the roster for "who is within r of p": a query visits the
// characters in the cells the circle touches instead of the whole roster (and reads
// one word per 4,096 roster entries to hand them back in roster order).
//
// The grid is rebuilt lazily from the roster: on the first query of a frame, again
// when the roster's size, storage or last entry changed since (a character died or
// joined; an entry replaced in place mid-frame is not noticed: Invalidate), and on
// every query made outside a frame (set-up, tools, tests), where nothing says whether
// anybody moved. A query answers exactly what a scan of the roster in order would: the
// characters whose handle is alive and whose CurrentHealth is above 0 that pass the
// distance test at their position now, in roster order. Cells are chosen by the
// positions at the rebuild, widened by kSlack metres, so the answer stays exact while
// nobody moves farther than that between the rebuild and the query within one frame
// (a step of any walker or faller is far below it; a teleport counts from the next
// frame).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {
class World;
}
class CharacterParameters;

class CharacterIndex {
public:
    using Roster = std::vector<engine::Handle<CharacterParameters>>;

    // How far a character may move within a frame after the rebuild, in metres.
    static constexpr float kSlack = 1.0f;

    struct Query {
        engine::Vec3 center{0};
        float radius = 0;          // metres; compared as squares, so the sign does not count
        bool horizontal = false;   // ignore the height difference
        bool includeEdge = true;   // a distance equal to the radius is within
    };

    // cellSize: side of a grid cell in metres [Limit: > 0]; a sparse crowd spread far
    // gets larger cells so that the grid stays about as big as the roster.
    explicit CharacterIndex(float cellSize = 8) : _cellSize(cellSize > 0 ? cellSize : 8) {}

    // The characters of `roster` within the query's distance, into `out` (cleared
    // first). Pointers are for the current call only.
    void Find(const engine::World& world, const Roster& roster, const Query& q,
              std::vector<CharacterParameters*>& out);
    std::vector<CharacterParameters*> Find(const engine::World& world, const Roster& roster, const Query& q) {
        std::vector<CharacterParameters*> out;
        Find(world, roster, q, out);
        return out;
    }

    // Forces a rebuild on the next query (a caller that teleported characters mid-frame).
    void Invalidate() { _valid = false; }
    // Rebuilds so far; for tests and benchmarks.
    std::uint64_t Rebuilds() const { return _rebuilds; }

private:
    struct Entry {
        engine::Vec3 at{0};       // position at the rebuild
        std::uint32_t order = 0;  // index in the roster at the rebuild
        engine::Handle<CharacterParameters> character;
    };

    bool Stale(const engine::World& world, const Roster& roster) const;
    void Rebuild(const engine::World& world, const Roster& roster);
    // Tests one entry and records it when it is within; `reach2`: the square of how far
    // its position at the rebuild may be for it to be within now.
    void Visit(const Entry& e, const Query& q, float limit, float reach2);

    float _cellSize;
    float _cell = 8;  // side used by the current grid
    // Grid over x and z: cell (ix, iz) holds _entries[_cellStart[i] .. _cellStart[i+1])
    // with i = iz * _nx + ix, in roster order.
    double _originX = 0, _originZ = 0;
    int _nx = 0, _nz = 0;
    std::vector<std::uint32_t> _cellStart;
    std::vector<Entry> _entries;
    // Characters whose position was not finite at the rebuild: tested by every query.
    std::vector<Entry> _loose;

    // What the grid was built from.
    bool _valid = false;
    const engine::World* _world = nullptr;
    std::uint64_t _frame = 0;
    std::size_t _rosterSize = 0;
    const void* _rosterData = nullptr;
    engine::HandleTable::Id _rosterBack;
    std::uint64_t _rebuilds = 0;

    // What a query found, by roster order, so that it comes out in that order without a
    // sort: one bit per order, one bit per non-empty word of those, and who was found at
    // each order (only the slots whose bit is set mean anything). A query reads the bits
    // it set and one summary word per 4,096 orders, and leaves every bit clear.
    std::vector<std::uint64_t> _foundBits, _foundWords;
    std::vector<CharacterParameters*> _byOrder;
    std::size_t _foundCount = 0;
    // Reused by every rebuild.
    std::vector<Entry> _placed;
    std::vector<std::uint32_t> _cellOf, _cursor;
};
