// Owns the one player record: loads it from the preference store when created (a new
// record on the first run), tells listeners it is ready, and writes it back on request.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/FieldReader.h"
#include "game/core/Singleton.h"
#include "game/frontend/DataModel.h"

namespace DataModule {

// Game-balance settings, set on the scene object; not saved.
struct BalanceModel {
    int ExperiencePerLevel = 500;  // experience needed for one level
};

class DataManager : public Singleton<DataManager> {
public:
    COMPONENT_TYPE("DataModule.DataManager")
    void Read(engine::FieldReader& r) override;

    // Replaces the base hook (the manager is found by the scene look-up): loads the record.
    void Awake() override;

    DataModel Data;
    BalanceModel Balance;

    // Writes Data to the store and flushes it to disk at once.
    void SaveData();
    // Called once the record is in memory; listeners added after that are not called
    // for that load.
    void AddOnLoadedListener(std::function<void()> act);
    // Marks the tutorial passed and saves.
    void PassedTutorial();
    bool Loaded() const { return _loaded; }

    // Makes the number of new records' nicknames in `world` be `number` (0..999)
    // instead of one drawn from the clock-seeded generator; for tests.
    static void FixNickNumberForTests(engine::World& world, int number);

private:
    void LoadData();
    // `saved`: the record goes to the store (its nickname number is drawn from the
    // clock) rather than living in memory only (drawn from the match seed).
    DataModel NewRecord(bool saved) const;

    std::string _dataKey = "UserData";
    std::vector<std::function<void()>> _onLoaded;
    bool _loaded = false;
};

}  // namespace DataModule
