#include "game/frontend/DataManager.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace DataModule {

// Damaged records. The stored text is read field by field:
//   - a missing field takes its default (a missing nickname a new one), a field of the wrong type (a number that is
//     not a whole number in 32 bits counts) takes its default, extra keys are
//     ignored, and in ReachedTops only the bad entries go; the rest is kept;
//   - a record that cannot be read at all (not JSON, truncated, not an object, over
//     kMaxRecordBytes, or with no usable field) is replaced by the record in the
//     store's backup file when that one is readable, else by a new record.
// Either way the stored text is first kept aside in a file of its own next to the
// store (UserData.damaged-<UTC time>, never over an earlier one) and the decision is
// logged; the cleaned record is then saved. When the text cannot be kept aside the
// record is used in memory and not saved, so the stored text is not replaced.
namespace {

constexpr std::size_t kMaxRecordBytes = 256 * 1024;

using ordered_json = nlohmann::ordered_json;

struct NickOverride {
    std::optional<int> number;
};

struct WarnedNoStore {
    bool warned = false;
};

enum class RecordRead { Good, Repaired, Unreadable };

struct ParsedRecord {
    RecordRead read = RecordRead::Unreadable;
    DataModel data;
    std::vector<std::string> problems;
};

bool FitsInt(const nlohmann::json& j) {
    if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX);
    if (j.is_number_integer()) {
        const std::int64_t v = j.get<std::int64_t>();
        return v >= INT_MIN && v <= INT_MAX;
    }
    return false;
}

// Reads the fields of one JSON object into a record, noting what is wrong.
class FieldPass {
public:
    FieldPass(const nlohmann::json& object, std::string prefix, std::vector<std::string>& problems)
        : _object(object), _prefix(std::move(prefix)), _problems(problems) {}

    // The value under `key` if present and `ok`; counts it as usable.
    const nlohmann::json* Take(const char* key, bool (*ok)(const nlohmann::json&), const char* what) {
        _known.push_back(key);
        auto it = _object.find(key);
        if (it == _object.end()) {
            _problems.push_back(_prefix + key + " is missing");
            return nullptr;
        }
        if (!ok(*it)) {
            _problems.push_back(_prefix + key + " is not " + what);
            return nullptr;
        }
        ++usable;
        return &*it;
    }
    void Int(const char* key, int& out) {
        if (const auto* j = Take(key, FitsInt, "a 32-bit whole number")) out = j->get<int>();
    }
    void Bool(const char* key, bool& out) {
        if (const auto* j = Take(key, [](const nlohmann::json& v) { return v.is_boolean(); }, "true or false"))
            out = j->get<bool>();
    }
    void String(const char* key, std::string& out) {
        if (const auto* j = Take(key, [](const nlohmann::json& v) { return v.is_string(); }, "a string"))
            out = j->get<std::string>();
    }
    // Notes the keys no field took.
    void Extras() {
        for (const auto& [key, value] : _object.items())
            if (std::find(_known.begin(), _known.end(), key) == _known.end())
                _problems.push_back(_prefix + key + " is not a field of the record");
    }

    int usable = 0;

private:
    const nlohmann::json& _object;
    std::string _prefix;
    std::vector<std::string>& _problems;
    std::vector<std::string> _known;
};

// Fields that are missing or wrong keep their values in `defaults`.
ParsedRecord ParseRecord(std::string_view text, const DataModel& defaults) {
    ParsedRecord out;
    out.data = defaults;
    if (text.size() > kMaxRecordBytes) {
        out.problems.push_back(engine::Str(text.size(), " bytes, over the limit of ", kMaxRecordBytes));
        return out;
    }
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (json.is_discarded()) {
        out.problems.push_back("not valid JSON (truncated or damaged)");
        return out;
    }
    if (!json.is_object()) {
        out.problems.push_back(engine::Str("a JSON ", json.type_name(), ", not an object"));
        return out;
    }
    DataModel& d = out.data;
    FieldPass top(json, "", out.problems);
    top.String("NickName", d.NickName);
    top.Int("UserLevel", d.UserLevel);
    top.Int("LevelExperience", d.LevelExperience);
    int usableStats = 0;
    bool statsTaken = false;
    if (const auto* stats = top.Take("Stats", [](const nlohmann::json& v) { return v.is_object(); }, "an object")) {
        FieldPass s(*stats, "Stats.", out.problems);
        s.Int("KilledEnemies", d.Stats.KilledEnemies);
        s.Int("BulletShooted", d.Stats.BulletShooted);
        s.Int("BulletHited", d.Stats.BulletHited);
        s.Int("Deaths", d.Stats.Deaths);
        if (const auto* tops = s.Take("ReachedTops", [](const nlohmann::json& v) { return v.is_array(); }, "an array")) {
            for (const auto& t : *tops) {
                if (FitsInt(t)) d.Stats.ReachedTops.push_back(t.get<int>());
                else out.problems.push_back("Stats.ReachedTops holds " + t.dump() + ", not a 32-bit whole number");
            }
        }
        s.Extras();
        usableStats = s.usable;
        statsTaken = true;
    }
    top.Int("Money", d.Money);
    top.Bool("PassedTutorial", d.PassedTutorial);
    top.Int("GameStreak", d.GameStreak);
    top.Extras();
    // The Stats object counts by its fields: an empty one says nothing of the player.
    const int usable = top.usable - (statsTaken ? 1 : 0) + usableStats;
    if (usable == 0) {
        out.problems.push_back("no field of the record is usable");
        return out;
    }
    out.read = out.problems.empty() ? RecordRead::Good : RecordRead::Repaired;
    return out;
}

std::string SerialiseRecord(const DataModel& d) {
    ordered_json stats = ordered_json::object();
    stats["KilledEnemies"] = d.Stats.KilledEnemies;
    stats["BulletShooted"] = d.Stats.BulletShooted;
    stats["BulletHited"] = d.Stats.BulletHited;
    stats["Deaths"] = d.Stats.Deaths;
    stats["ReachedTops"] = d.Stats.ReachedTops;
    ordered_json j = ordered_json::object();
    j["NickName"] = d.NickName;
    j["UserLevel"] = d.UserLevel;
    j["LevelExperience"] = d.LevelExperience;
    j["Stats"] = std::move(stats);
    j["Money"] = d.Money;
    j["PassedTutorial"] = d.PassedTutorial;
    j["GameStreak"] = d.GameStreak;
    // A nickname that is not valid UTF-8 is saved with replacement characters rather
    // than thrown on.
    return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
    return out;
}

}  // namespace

void DataManager::Read(engine::FieldReader& r) { r.Field("ExperiencePerLevel", Balance.ExperiencePerLevel); }

void DataManager::Awake() { LoadData(); }

void DataManager::FixNickNumberForTests(engine::World& world, int number) {
    world.Local<NickOverride>().number = number;
}

DataModel DataManager::NewRecord(bool saved) const {
    DataModel d;
    int number = 0;
    if (const auto& fixed = GetWorld().Local<NickOverride>().number) {
        number = *fixed;
    } else if (saved) {
        // Its own generator: the World's is the match's gameplay stream, and a new
        // player's name must not shift it.
        const auto now = std::chrono::system_clock::now().time_since_epoch().count();
        std::mt19937 generator(static_cast<std::uint32_t>(now ^ (now >> 32)));
        number = std::uniform_int_distribution<int>(0, 999)(generator);
    } else {
        // A record that is never saved is nobody's identity: its name follows the
        // match seed (drawing nothing from its streams), so a seed replays with the
        // same names.
        std::uint64_t z = GetWorld().Config().seed + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        number = static_cast<int>((z ^ (z >> 31)) % 1000);
    }
    d.NickName = "Player001" + std::to_string(number);
    return d;
}

void DataManager::LoadData() {
    engine::PreferenceStore* store = GetWorld().GetService<engine::PreferenceStore>();
    if (!store) {
        if (bool& warned = GetWorld().Local<WarnedNoStore>().warned; !warned) {
            warned = true;
            engine::Log::Warning("no preference store: the player record is a new one, kept in memory");
        }
        Data = NewRecord(/*saved=*/false);
    } else if (const std::string text = store->GetString(_dataKey); text.empty()) {
        Data = NewRecord(true);
        SaveData();
    } else if (ParsedRecord parsed = ParseRecord(text, NewRecord(true)); parsed.read == RecordRead::Good) {
        Data = std::move(parsed.data);
    } else {
        const std::string aside = store->KeepAside(_dataKey, text);
        const std::string kept = aside.empty() ? std::string("could not be kept aside") : "kept as " + aside;
        if (parsed.read == RecordRead::Repaired) {
            engine::Log::Warning(engine::Str("the player record was damaged (", Join(parsed.problems),
                                             "); the rest is kept, the text ", kept));
            Data = std::move(parsed.data);
        } else {
            std::optional<std::string> backup = store->BackupString(_dataKey);
            ParsedRecord fromBackup;
            if (backup && *backup != text) fromBackup = ParseRecord(*backup, NewRecord(true));
            if (fromBackup.read != RecordRead::Unreadable) {
                engine::Log::Warning(engine::Str("the player record is unreadable (", Join(parsed.problems),
                                                 "); the backup's is used, the text ", kept));
                Data = std::move(fromBackup.data);
            } else {
                engine::Log::Warning(engine::Str("the player record is unreadable (", Join(parsed.problems),
                                                 ") and has no readable backup; a new one is made, the text ",
                                                 kept));
                Data = NewRecord(true);
            }
        }
        // Replacing the stored text is safe only once it is kept.
        if (!aside.empty()) SaveData();
    }
    _loaded = true;
    // Over a copy: a listener may add another (it waits for the next load).
    const std::vector<std::function<void()>> listeners = _onLoaded;
    for (const auto& act : listeners) act();
}

void DataManager::SaveData() {
    engine::PreferenceStore* store = GetWorld().GetService<engine::PreferenceStore>();
    if (!store) return;
    store->SetString(_dataKey, SerialiseRecord(Data));
    store->Save();
}

void DataManager::AddOnLoadedListener(std::function<void()> act) { _onLoaded.push_back(std::move(act)); }

void DataManager::PassedTutorial() {
    Data.PassedTutorial = true;
    SaveData();
}

}  // namespace DataModule
