/*
 * Works out where the user's files belong from environment variables, the user-dirs.dirs file and
 * the home folder, in that order of preference. An empty string means "not found" throughout, so
 * each step can fall through to the next. Only ScreenshotFolder creates anything on disk.
 */
#include "engine/platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {
// Unset and set-but-empty variables look the same to callers, so both lead to the default.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Home() {
    std::string home = Env("HOME");
    // The password database is asked only when HOME gives nothing.
    if (home.empty())
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    return home;
}

// The value of `key` in a user-dirs.dirs file: KEY="$HOME/Folder" or KEY="/abs/path".
std::string UserDir(const std::string& file, const std::string& key, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // The key must start the line, which also skips comment lines. The first match decides, as
        // each path below returns.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With home /home/u, "$HOME/Pics" loses its quotes above, then its first five characters,
        // and becomes /home/u/Pics.
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        else if (value.empty() || value.front() != '/') return {};  // the format allows nothing else
        // A directory set to the home folder itself means "disabled".
        std::error_code ec;
        // Both sides are resolved, so a link to the home folder also counts; weakly_canonical
        // accepts paths that do not exist yet.
        if (fs::weakly_canonical(value, ec) == fs::weakly_canonical(home, ec)) return {};
        return value;
    }
    return {};
}
}  // namespace

std::string PicturesFolder() {
    const std::string home = Home();
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (!config.empty()) {
        std::string dir = UserDir(config + "/user-dirs.dirs", "XDG_PICTURES_DIR", home);
        // A configured folder is returned without checking that it exists; only the ~/Pictures
        // fallback is tested.
        if (!dir.empty()) return dir;
    }
    std::error_code ec;
    if (!home.empty() && fs::is_directory(home + "/Pictures", ec)) return home + "/Pictures";
    return {};
}

std::string DataFolder() {
    std::string data = Env("XDG_DATA_HOME");
    if (data.empty()) {
        const std::string home = Home();
        // Without any home folder the result is relative to the working directory: ./battle.
        data = home.empty() ? std::string(".") : home + "/.local/share";
    }
    return data + "/battle";
}

std::string StateFolder() {
    std::string state = Env("XDG_STATE_HOME");
    if (state.empty()) {
        const std::string home = Home();
        state = home.empty() ? std::string(".") : home + "/.local/state";
    }
    return state + "/battle";
}

std::string ScreenshotFolder() {
    std::string dir = PicturesFolder();
    if (dir.empty()) dir = DataFolder() + "/screenshots";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Decides success, because create_directories also returns false when the folder was already
    // there.
    if (!fs::is_directory(dir, ec)) {
        Log::Error(Str("cannot create the screenshot folder ", dir));
        return {};
    }
    return dir;
}

}  // namespace engine
