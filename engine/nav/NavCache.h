// Built navigation meshes on disk, one file per scene, keyed by a hash of the
// geometry and the build settings. A missing, stale (other key) or damaged file reads
// as a miss; the caller rebuilds and stores again. Thread-safe as long as two threads
// never write one scene's file at once (the loading thread is the only writer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/nav/NavMeshBuild.h"

namespace engine {

// The user's cache folder for the game: $XDG_CACHE_HOME/battle, else
// ~/.cache/battle; empty when neither can be named. Not created.
std::string CacheFolder();

class NavCache {
public:
    // `folder` empty: CacheFolder().
    explicit NavCache(std::string folder = {});

    const std::string& Folder() const { return _folder; }
    std::string PathFor(const std::string& sceneName) const;
    // The mesh stored for the scene under `key`, or nothing, with the reason in
    // `why` ("missing", "stale", "damaged", ...). Logs nothing: the loading thread's
    // lines would go unseen by the main thread's log capture, so the caller reports.
    std::optional<NavMeshData> Load(const std::string& sceneName, std::uint64_t key, std::string* why = nullptr) const;
    // Writes through a temporary file and a rename, so a reader never sees half a
    // file. False, with the reason in `why`, when it cannot.
    bool Store(const std::string& sceneName, std::uint64_t key, const NavMeshData& data,
               std::string* why = nullptr) const;

private:
    std::string _folder;
};

}  // namespace engine
