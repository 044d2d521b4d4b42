// Owns the one player record in memory. For now a new record is made when the
// manager is created; loading and saving it in the preference store come with the
// front-end work.
#pragma once

#include "game/core/Singleton.h"
#include "game/frontend/DataModel.h"

namespace DataModule {

class DataManager : public Singleton<DataManager> {
public:
    COMPONENT_TYPE("DataModule.DataManager")

    // Replaces the base hook: the manager is found by the scene look-up.
    void Awake() override;

    DataModel Data;
};

}  // namespace DataModule
