/*
 * Keeps string pairs in memory and moves them to and from one JSON file with a single backup
 * beside it. Loading happens once, in the constructor: ReadFile grades a file, and Load turns that
 * grade into values, a set-aside copy or a try at the backup. Setters only change the map and
 * raise _dirty; Save turns the map into text and puts it on disk through WriteAtomically.
 * _goodFileText links the two sides: it holds the text of a prefs.json known to be good, and
 * without it Save leaves the backup alone.
 */
#include "engine/platform/PreferenceStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

using Values = std::map<std::string, std::string, std::less<>>;

// The values count only for Good and Partial. The text is also filled for a Damaged file whose
// contents were read, so that Load can still write a copy of it.
struct FileRead {
    enum class Result { Missing, Good, Partial, Damaged } result = Result::Missing;
    Values values;
    std::string text;    // as read (empty when over the limit)
    std::string reason;  // why it is damaged or partial
};

// Reads and checks one store file. Never throws.
FileRead ReadFile(const std::string& path) {
    FileRead out;
    std::error_code ec;
    if (!fs::exists(path, ec)) return out;
    // Damaged is the standing answer from here on, so the early returns below only have to give a
    // reason.
    out.result = FileRead::Result::Damaged;
    const auto size = fs::file_size(path, ec);
    if (ec) {
        out.reason = Str("cannot read its size (", ec.message(), ")");
        return out;
    }
    // Checked before reading, so an oversized file is not pulled into memory. A file of exactly
    // 1048576 bytes still passes, as it does in Save.
    if (size > PreferenceStore::kMaxFileBytes) {
        out.reason = Str(size, " bytes, over the limit of ", PreferenceStore::kMaxFileBytes);
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.reason = "cannot be opened";
        return out;
    }
    out.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // With exceptions off, a syntax error comes back as a discarded value. An empty file ends up
    // there too.
    const nlohmann::json json = nlohmann::json::parse(out.text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        out.reason = "not valid JSON (truncated or damaged)";
        return out;
    }
    if (!json.is_object()) {
        out.reason = Str("a JSON ", json.type_name(), ", not an object");
        return out;
    }
    int dropped = 0;
    // {"a":"1","b":2} keeps a, counts one dropped value and ends as Partial; an empty object is
    // Good with no values.
    for (const auto& [key, value] : json.items()) {
        if (value.is_string()) out.values.emplace(key, value.get<std::string>());
        else ++dropped;
    }
    out.result = dropped ? FileRead::Result::Partial : FileRead::Result::Good;
    if (dropped) out.reason = Str(dropped, " value(s) that are not strings");
    return out;
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// "<base>.damaged-<UTC time>", with "-2", "-3"... when an earlier one has that name.
std::string FreeDamagedName(const std::string& base) {
    // The stamp counts whole seconds, so two files set aside within one second would share a name;
    // the second gets "-2".
    const std::string stem = base + ".damaged-" + UtcStamp();
    std::error_code ec;
    if (!fs::exists(stem, ec)) return stem;
    for (int n = 2;; ++n) {
        std::string name = Str(stem, "-", n);
        if (!fs::exists(name, ec)) return name;
    }
}

// Syncing a file does not cover its name in the folder, so the folder is opened and synced by
// itself.
bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes `path` so that it is either whole or untouched: a temporary file beside it,
// flushed and synced, renamed over it, then the folder synced. Returns the error, or
// empty on success.
std::string WriteAtomically(const std::string& folder, const std::string& path, std::string_view text) {
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return Str("cannot create ", tmp, ": ", std::strerror(errno));
    // The order matters: fflush hands the stdio buffer to the kernel, and only then can fsync push
    // it to disk. Empty text passes, as fwrite returns 0 and 0 was asked for.
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0 &&
                         ::fsync(::fileno(f)) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(tmp.c_str());
        return Str("cannot write ", tmp, ": ", std::strerror(written ? errno : writeErrno));
    }
    // The temporary file lies in the same folder, hence on the same file system, which rename
    // needs to replace the target in one step.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        std::remove(tmp.c_str());
        return Str("cannot rename ", tmp, " to ", path, ": ", std::strerror(e));
    }
    // By now the new text is already in place; an error here means that the rename may not survive
    // a power loss, and callers treat it as a failed write.
    if (!SyncFolder(folder)) return Str("cannot sync the folder ", folder, ": ", std::strerror(errno));
    return {};
}

bool EnsureFolder(const std::string& folder) {
    std::error_code ec;
    // create_directories returns false for a folder that already exists, so is_directory decides
    // instead.
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

}  // namespace

PreferenceStore::PreferenceStore(std::string folder) : _folder(std::move(folder)) {
    if (!EnsureFolder(_folder)) {
        Log::Error(Str("cannot create the preferences folder ", _folder, "; preferences stay in memory"));
        return;
    }
    Load();
}

PreferenceStore::~PreferenceStore() {
    // Load may have raised _dirty too, so a repaired or restored store is written here even if no
    // key was changed.
    if (_dirty) Save();
}

std::string PreferenceStore::FilePath() const { return _folder + "/" + kFileName; }
std::string PreferenceStore::BackupPath() const { return FilePath() + ".bak"; }

void PreferenceStore::Load() {
    const std::string path = FilePath();
    // Temporary files left by a write cut off before its rename: the file they were
    // to replace is still whole.
    for (const std::string& tmp : {path + ".tmp", BackupPath() + ".tmp"}) {
        std::error_code ec;
        if (!fs::exists(tmp, ec)) continue;
        Log::Message(Str("removing ", tmp, ", left by an unfinished save"));
        fs::remove(tmp, ec);
    }

    FileRead main = ReadFile(path);
    switch (main.result) {
        case FileRead::Result::Good:
            _values = std::move(main.values);
            _goodFileText = std::move(main.text);
            _source = Source::File;
            return;
        case FileRead::Result::Partial: {
            // The strings are kept; the file as it was goes aside before anything replaces it.
            const std::string aside = FreeDamagedName(path);
            if (const std::string error = WriteAtomically(_folder, aside, main.text); !error.empty()) {
                Log::Error(Str(path, " has ", main.reason, "; they are dropped, but no copy could be kept: ", error));
            } else {
                _setAside.push_back(aside);
                Log::Warning(Str(path, " has ", main.reason, "; they are dropped, a copy is kept as ", aside));
            }
            // _goodFileText stays empty, so the next Save writes prefs.json without first copying
            // this file to the backup.
            _values = std::move(main.values);
            _source = Source::File;
            _dirty = true;
            return;
        }
        case FileRead::Result::Damaged: {
            const std::string aside = FreeDamagedName(path);
            // A rename needs no contents, so it also works for a file over the limit, whose text
            // was not read.
            if (std::rename(path.c_str(), aside.c_str()) == 0) {
                _setAside.push_back(aside);
                Log::Warning(Str(path, " is ", main.reason, "; kept as ", aside, ", trying the backup"));
            } else {
                // Still there: the next Save replaces it, so a copy is the least we keep.
                Log::Error(Str(path, " is ", main.reason, " and cannot be moved aside: ", std::strerror(errno)));
                // The text is empty for a file that was too large or could not be opened; then
                // there is nothing to copy.
                if (!main.text.empty() && WriteAtomically(_folder, aside, main.text).empty()) _setAside.push_back(aside);
            }
            break;
        }
        case FileRead::Result::Missing: break;
    }

    const std::string backupPath = BackupPath();
    FileRead backup = ReadFile(backupPath);
    if (backup.result == FileRead::Result::Good || backup.result == FileRead::Result::Partial) {
        if (backup.result == FileRead::Result::Partial)
            Log::Warning(Str(backupPath, " has ", backup.reason, "; they are dropped"));
        Log::Warning(Str("preferences restored from ", backupPath));
        // The backup's text is not put in _goodFileText, so the next Save leaves the backup as it
        // is while it rebuilds prefs.json.
        _values = std::move(backup.values);
        _source = Source::Backup;
        _dirty = true;  // prefs.json is written from it at the next Save
    } else if (backup.result == FileRead::Result::Damaged) {
        const std::string aside = FreeDamagedName(backupPath);
        if (std::rename(backupPath.c_str(), aside.c_str()) == 0) _setAside.push_back(aside);
        Log::Warning(Str(backupPath, " is ", backup.reason, "; kept as ", aside, "; preferences start empty"));
    } else if (main.result == FileRead::Result::Damaged) {
        Log::Warning("no backup of the preferences; they start empty");
    }
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
    auto it = _values.find(key);
    return it != _values.end() ? it->second : std::string(fallback);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    auto it = _values.find(key);
    if (it != _values.end()) {
        // Setting the same value again does not raise _dirty, so it causes no disk write.
        if (it->second == value) return;
        it->second = value;
    } else {
        _values.emplace(std::string(key), std::string(value));
    }
    _dirty = true;
}

bool PreferenceStore::HasKey(std::string_view key) const { return _values.find(key) != _values.end(); }

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = _values.find(key);
    if (it == _values.end()) return;
    _values.erase(it);
    _dirty = true;
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(_values.size());
    for (const auto& [key, value] : _values) keys.push_back(key);
    return keys;
}

bool PreferenceStore::Save() {
    // Both are needed: after a load that found no files _dirty is false but there is no good file,
    // so an explicit Save still writes one.
    if (!_dirty && _goodFileText) return true;
    if (!EnsureFolder(_folder)) {
        Log::Error(Str("cannot create the preferences folder ", _folder, "; preferences not saved"));
        return false;
    }
    // Starting from an object makes an empty store come out as {}; a default json would give null,
    // which ReadFile calls damaged.
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : _values) json[key] = value;
    // Invalid UTF-8 in a value is replaced rather than thrown on.
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > kMaxFileBytes) {
        Log::Error(Str("preferences not saved: ", text.size(), " bytes, over the limit of ", kMaxFileBytes));
        return false;
    }
    const std::string path = FilePath();
    // The file about to be replaced becomes the backup, but only when it is known good:
    // a damaged or stripped file never pushes out a good backup.
    if (_goodFileText) {
        // If prefs.json holds A and the store now holds B, the backup becomes A and then the file
        // becomes B. A failure here is only a warning and does not stop the save.
        if (const std::string error = WriteAtomically(_folder, BackupPath(), *_goodFileText); !error.empty())
            Log::Warning(Str("preferences backup not written: ", error));
    }
    if (const std::string error = WriteAtomically(_folder, path, text); !error.empty()) {
        Log::Error(Str("preferences not saved: ", error));
        return false;
    }
    // Updated only after the write has succeeded: after an error _dirty stays true and the next
    // Save tries again.
    _goodFileText = text;
    _dirty = false;
    return true;
}

std::optional<std::string> PreferenceStore::BackupString(std::string_view key) const {
    // Read afresh at each call, since a Save may have replaced the backup in between. A damaged
    // backup is left in place here.
    FileRead backup = ReadFile(BackupPath());
    if (backup.result != FileRead::Result::Good && backup.result != FileRead::Result::Partial) return std::nullopt;
    auto it = backup.values.find(key);
    if (it == backup.values.end()) return std::nullopt;
    return it->second;
}

std::string PreferenceStore::KeepAside(std::string_view name, std::string_view text) const {
    if (!EnsureFolder(_folder)) {
        Log::Error(Str("cannot keep ", name, " aside: no folder ", _folder));
        return {};
    }
    const std::string path = FreeDamagedName(_folder + "/" + std::string(name));
    if (const std::string error = WriteAtomically(_folder, path, text); !error.empty()) {
        Log::Error(Str("cannot keep ", name, " aside: ", error));
        return {};
    }
    return path;
}

}  // namespace engine
