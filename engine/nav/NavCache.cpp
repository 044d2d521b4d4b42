/*
 * Saves built navigation meshes as binary files and reads them back only when they prove whole and
 * current. Store serialises the mesh in memory, puts a header with format version, key and
 * checksum before it, and renames a finished temporary file into place. Load tests the header
 * first and parses the body last. Both list the body's fields by hand, so their order and types
 * must match. Values are raw memory bytes, which ties a file to the type layout and byte order
 * that wrote it.
 */
#include "engine/nav/NavCache.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <unistd.h>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'N', 'A', 'V', 'C'};
// Raise this whenever the body's fields, their types or their order change, so that older files
// are turned away instead of being read askew.
constexpr std::uint32_t kVersion = 2;  // 2: the whole tile grid

std::uint64_t Checksum(const unsigned char* p, std::size_t n) {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Appends values to a growing buffer with no padding or tags between them; Reader must ask for the
// same types in the same order.
class Writer {
public:
    // Copies the object's own bytes, so T must be trivially copyable and hold no pointers: a
    // vector goes through PutBytes instead.
    template <class T>
    void Put(const T& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    void PutBytes(const std::vector<unsigned char>& b) {
        Put(static_cast<std::uint64_t>(b.size()));
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    std::vector<unsigned char> bytes;
};

// A bounds-checked cursor over bytes it does not own, so the buffer must outlive it. `_at` never
// passes `_n`, which keeps `_n - _at` from wrapping below zero.
class Reader {
public:
    Reader(const unsigned char* p, std::size_t n) : _p(p), _n(n) {}
    template <class T>
    bool Get(T& v) {
        if (_n - _at < sizeof v) return false;
        std::memcpy(&v, _p + _at, sizeof v);
        _at += sizeof v;
        return true;
    }
    bool GetBytes(std::vector<unsigned char>& b) {
        std::uint64_t size = 0;
        // Compares with what is left instead of adding to `_at`: a damaged length near the 64-bit
        // maximum would overflow the sum and seem to fit.
        if (!Get(size) || _n - _at < size) return false;
        b.assign(_p + _at, _p + _at + size);
        _at += size;
        return true;
    }
    bool AtEnd() const { return _at == _n; }

private:
    const unsigned char* _p;
    std::size_t _n, _at = 0;
};

// Keeps letters, digits, '-' and '_' and turns the rest into '_', so a scene name cannot add
// folders to the path: "maps/town 1" becomes "maps_town_1". The cast matters because isalnum is
// undefined for negative char values.
std::string SafeName(const std::string& name) {
    std::string out;
    for (char c : name) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
    return out.empty() ? "scene" : out;
}

}  // namespace

std::string CacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // A relative value is passed over, since it would make the folder depend on the working
    // directory.
    if (xdg && *xdg == '/') return std::string(xdg) + "/battle";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.cache/battle";
    return {};
}

// The folder can still be empty here when the environment names none; PathFor then returns an
// empty path, and Load and Store report "no cache folder".
NavCache::NavCache(std::string folder) : _folder(folder.empty() ? CacheFolder() : std::move(folder)) {}

std::string NavCache::PathFor(const std::string& sceneName) const {
    return _folder.empty() ? std::string() : _folder + "/navmesh/" + SafeName(sceneName) + ".nav";
}

std::optional<NavMeshData> NavCache::Load(const std::string& sceneName, std::uint64_t key, std::string* why) const {
    auto reject = [&](const char* reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    const std::string path = PathFor(sceneName);
    if (path.empty()) return reject("no cache folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) return reject("missing");
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Layout: magic, version, key, checksum of the rest, then the mesh.
    constexpr std::size_t kHeader = 4 + 4 + 8 + 8;
    // With the size checked first, the three header reads below cannot fail: the header is 24
    // bytes, and the 20 after the magic are exactly 4 + 8 + 8.
    if (file.size() < kHeader || std::memcmp(file.data(), kMagic, 4) != 0) return reject("not a mesh file");
    Reader head(file.data() + 4, kHeader - 4);
    std::uint32_t version = 0;
    std::uint64_t storedKey = 0, sum = 0;
    head.Get(version), head.Get(storedKey), head.Get(sum);
    if (version != kVersion) return reject("another format version");
    // Tested before the checksum, so a stale file is dismissed without hashing its body.
    if (storedKey != key) return reject("stale");
    if (Checksum(file.data() + kHeader, file.size() - kHeader) != sum) return reject("damaged");
    Reader r(file.data() + kHeader, file.size() - kHeader);
    NavMeshData d;
    std::uint32_t tileCount = 0;
    NavTileGrid& g = d.grid;
    bool ok = r.Get(g.min) && r.Get(g.max) && r.Get(g.tileWidth) && r.Get(g.tilesX) && r.Get(g.tilesZ) &&
              r.Get(g.maxPolys) && r.Get(d.linkCount) && r.Get(tileCount);
    // The first short read ends the loop, whatever `tileCount` says. The half-read tile it leaves
    // behind goes away with `d` in the check below.
    for (std::uint32_t i = 0; ok && i < tileCount; ++i) {
        NavMeshData::Tile t;
        ok = r.Get(t.x) && r.Get(t.z) && r.GetBytes(t.data);
        d.tiles.push_back(std::move(t));
    }
    // Bytes left over mean that the fields and the file disagree, so they count as damage too.
    if (!ok || !r.AtEnd()) return reject("damaged");
    return d;
}

bool NavCache::Store(const std::string& sceneName, std::uint64_t key, const NavMeshData& data,
                     std::string* why) const {
    const std::string path = PathFor(sceneName);
    if (path.empty()) {
        if (why) *why = "no cache folder";
        return false;
    }
    // The body comes first because the header carries its checksum.
    Writer body;
    const NavTileGrid& g = data.grid;
    body.Put(g.min), body.Put(g.max), body.Put(g.tileWidth), body.Put(g.tilesX), body.Put(g.tilesZ);
    body.Put(g.maxPolys);
    body.Put(data.linkCount), body.Put(static_cast<std::uint32_t>(data.tiles.size()));
    for (const auto& t : data.tiles) body.Put(t.x), body.Put(t.z), body.PutBytes(t.data);
    Writer head;
    head.bytes.assign(kMagic, kMagic + 4);
    head.Put(kVersion), head.Put(key), head.Put(Checksum(body.bytes.data(), body.bytes.size()));

    std::error_code ec;
    const std::filesystem::path target(path);
    // The error is not looked at here: without the folder, opening the temporary file fails and is
    // reported there.
    std::filesystem::create_directories(target.parent_path(), ec);
    // A temporary name of this writer's own: two Worlds of one process may store the
    // same scene at once, and the rename keeps whichever finishes last whole.
    const std::filesystem::path temp =
        target.string() + Str(".", ::getpid(), ".", std::hash<std::thread::id>{}(std::this_thread::get_id()), ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(head.bytes.data()), static_cast<std::streamsize>(head.bytes.size()));
        out.write(reinterpret_cast<const char*>(body.bytes.data()), static_cast<std::streamsize>(body.bytes.size()));
        if (!out) {
            if (why) *why = Str("cannot write ", temp.string());
            return false;
        }
    }
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and can replace an older file in one step.
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        // The message is taken before remove() reuses `ec`.
        if (why) *why = Str("cannot replace ", path, ": ", ec.message());
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace engine
