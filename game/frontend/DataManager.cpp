#include "game/frontend/DataManager.h"

namespace DataModule {

void DataManager::Read(engine::FieldReader& r) { r.Field("ExperiencePerLevel", Balance.ExperiencePerLevel); }

void DataManager::Awake() { LoadData(); }

void DataManager::LoadData() {
    Data = DataModel{};
    Data.NickName = "Player001" + std::to_string(GetWorld().GetRandom().Range(0, 1000));
    _loaded = true;
    for (const auto& act : _onLoaded) act();
}

void DataManager::SaveData() {}

void DataManager::AddOnLoadedListener(std::function<void()> act) { _onLoaded.push_back(std::move(act)); }

void DataManager::PassedTutorial() {
    Data.PassedTutorial = true;
    SaveData();
}

}  // namespace DataModule
