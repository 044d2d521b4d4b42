// The match's roster: creates the player and the bots at spawn sockets, keeps the
// living characters, answers who is near whom, and is told of every death.
#pragma once

#include <vector>

#include "engine/core/Content.h"
#include "game/ai/EnemyLogicStep.h"
#include "game/core/CharacterIndex.h"
#include "game/core/RagdollBudget.h"
#include "game/core/Singleton.h"

class CharacterParameters;
class PlaneController;

class CharactersManager : public Singleton<CharactersManager> {
public:
    COMPONENT_TYPE("CharactersManager")
    void Read(engine::FieldReader& r) override;

    using CharacterRef = engine::Handle<CharacterParameters>;

    CharacterRef Player;
    std::vector<CharacterRef> Characters;  // living, player included while alive, in order added
    std::vector<CharacterRef> Enemies;     // every generated bot, dead ones too
    std::vector<engine::ObjectRef> Sockets;
    engine::TemplateRef PlayerTemplate;
    std::vector<engine::TemplateRef> EnemyTemplate;
    engine::Handle<PlaneController> Plane;  // no roster operation uses it
    int PlayersCount = 15;                  // bots; Generate sets 59
    bool NeedGenerate = true;               // false: characters come from the scene
    std::vector<engine::ObjectRef> availableSockets;
    std::vector<AIModule::EnemyLogicStep> Logics;

    void Start() override;
    void Update() override;

    void Generate();
    // Creates PlayersCount bots at sockets drawn from availableSockets. Once per
    // roster: a second call (a plane drop after Generate, say) is logged and skipped.
    void GenerateEnemies();
    void UpdateAliveLabel();
    // Living characters other than the looker strictly closer than `dist` metres
    // horizontally, in roster order.
    std::vector<CharacterParameters*> GetClosest(const CharacterParameters& looker, float dist) const;
    // Living characters of Characters within a distance of a point, in roster order,
    // exactly as a scan of the roster would find them, from a grid (CharacterIndex.h).
    void Near(const CharacterIndex::Query& q, std::vector<CharacterParameters*>& out) const {
        _index.Find(GetWorld(), Characters, q, out);
    }
    void CharacterDie(CharacterParameters* cp);
    // The dead whose ragdolls still move (see RagdollBudget.h).
    RagdollBudget& Ragdolls() { return _ragdolls; }
    const RagdollBudget& Ragdolls() const { return _ragdolls; }

private:
    // Puts a new character at a socket drawn from availableSockets; null if none left.
    engine::SceneObject* Spawn(const engine::TemplateRef& tmpl, const engine::ObjectRef& socket);
    engine::ObjectRef TakeSocket();
    void GiveMinimap();
    // Starts the player's controller and hands it to the HUD's buttons.
    void StartPlayer(engine::SceneObject& o);

    bool _enemiesGenerated = false;
    mutable CharacterIndex _index;
    RagdollBudget _ragdolls;  // a cache of where Characters are: queries may rebuild it
};
