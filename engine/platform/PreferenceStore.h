// The preference store: string keys to string values, kept in one JSON file
// (prefs.json, an object of strings) in a folder given at construction. A World
// service: components find it with GetService<PreferenceStore>().
//
// Writes are atomic. Save() writes prefs.json.tmp in the same folder, flushes and
// syncs it, renames it over prefs.json and syncs the folder; before that the file it
// replaces, when it was read or written good, is copied the same way to
// prefs.json.bak. A crash at any point leaves either the old or the new file whole.
//
// Reading at construction never throws and never loses a good file:
//   - no prefs.json: the backup when it is good (an interrupted replace), else empty;
//   - prefs.json unreadable (not JSON, truncated, not an object, over kMaxFileBytes):
//     renamed aside to prefs.json.damaged-<UTC time>[-n] (never over an earlier one),
//     warned, then the backup when it is good, else empty;
//   - an object with some non-string values: those entries are dropped, the strings
//     kept, and a copy of the file is set aside the same way; the file no longer
//     counts as good, so the next Save does not make it the backup;
//   - a leftover prefs.json.tmp (a write cut off before its rename) is removed.
// When the folder cannot be created or written, the error is logged and the store
// goes on in memory; Save() then returns false.
//
// Main thread only. Not copyable.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"

namespace engine {

class PreferenceStore : public Service {
public:
    // Files larger than this are refused when read and never written.
    static constexpr std::size_t kMaxFileBytes = 1u << 20;
    static constexpr const char* kFileName = "prefs.json";

    // Where the store came from at construction.
    enum class Source { Empty, File, Backup };

    // Reads <folder>/prefs.json (creating the folder when missing).
    explicit PreferenceStore(std::string folder);
    // Saves unsaved changes (a failure is logged).
    ~PreferenceStore() override;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The value under `key`, or `fallback` when there is none.
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    // In memory until Save() (or the store's destruction).
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    // Every key, in byte order.
    std::vector<std::string> Keys() const;

    // Writes the store to disk now. False (logged, never thrown) when the folder
    // cannot be written or the file would be over kMaxFileBytes; memory keeps the
    // values either way. Nothing is written when nothing changed since the file on
    // disk was read or written.
    bool Save();

    // The value under `key` in the backup file as it is on disk now, if the backup
    // is good and holds the key. For callers whose own record in the store is
    // unreadable and who want the one before it.
    std::optional<std::string> BackupString(std::string_view key) const;

    // Writes `text` to <folder>/<name>.damaged-<UTC time>[-n], never over an earlier
    // file, for damaged data a caller is about to replace. The path, or empty (logged)
    // when it cannot be written.
    std::string KeepAside(std::string_view name, std::string_view text) const;

    const std::string& Folder() const { return _folder; }
    std::string FilePath() const;
    std::string BackupPath() const;
    Source LoadedFrom() const { return _source; }
    // Files set aside at construction (damaged prefs.json or backup), in that order.
    const std::vector<std::string>& SetAside() const { return _setAside; }

private:
    std::string _folder;
    std::map<std::string, std::string, std::less<>> _values;
    // The text of prefs.json on disk when it is known to be good (read clean or
    // written by us); the next Save copies it to the backup.
    std::optional<std::string> _goodFileText;
    bool _dirty = false;
    Source _source = Source::Empty;
    std::vector<std::string> _setAside;

    void Load();
};

}  // namespace engine
