#include "game/analytics/RecordManager.h"

#include <filesystem>

#include "engine/platform/UserFolders.h"

namespace Nuvex {

std::string RecordManager::FolderBeside(const std::string& dataPath, const std::string& leaf) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path data = fs::absolute(fs::path(dataPath), ec);
    if (ec) data = fs::path(dataPath);
    // A trailing separator names the same folder: its ".." is still the parent.
    if (!data.has_filename()) data = data.parent_path();
    return (data / ".." / "Records" / leaf).lexically_normal().string();
}

std::string RecordManager::VideoFolder() { return FolderBeside(engine::DataFolder(), "Video"); }
std::string RecordManager::ImageFolder() { return FolderBeside(engine::DataFolder(), "ScreenShots"); }

engine::Routine RecordManager::StartVideo(int /*delay*/, float /*duration*/) { co_return; }

}  // namespace Nuvex
