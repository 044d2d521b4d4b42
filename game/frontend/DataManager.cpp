#include "game/frontend/DataManager.h"

namespace DataModule {

void DataManager::Awake() {
    Data = DataModel{};
    Data.NickName = "Player001" + std::to_string(GetWorld().GetRandom().Range(0, 1000));
}

}  // namespace DataModule
