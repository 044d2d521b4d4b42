/*
 * Fills the match with characters and follows the count of the living until one side is left.
 * Start either generates everyone or adopts the player placed in the scene. Generation draws from
 * one shrinking list of sockets, the player first and the bots from what remains, then refreshes
 * the alive label and the minimap. Each death comes back through CharacterDie, which shortens the
 * living list and declares the win when only the player is left. Enemies keeps its entries, so it
 * cannot serve as a count of the living.
 */
#include "game/core/CharactersManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/core/CharacterParameters.h"
#include "game/core/GameManager.h"
#include "game/core/PlaneController.h"
#include "game/core/UIManager.h"
#include "game/player/CharacterController3d.h"
#include "game/ui/HUD.h"
#include "game/ui/MinimapController.h"

using engine::Log;
using engine::Str;

void CharactersManager::Read(engine::FieldReader& r) {
    r.Field("Player", Player);
    r.Field("Characters", Characters);
    r.Field("Enemies", Enemies);
    r.Field("Sockets", Sockets);
    r.Field("PlayerTemplate", PlayerTemplate);
    r.Field("EnemyTemplate", EnemyTemplate);
    r.Field("Plane", Plane);
    r.Field("PlayersCount", PlayersCount);
    r.Field("NeedGenerate", NeedGenerate);
    r.Field("Logics", Logics);
}

// Uses the same game clock that FreeRagdoll stamps on each entry it adds, so the ages of ragdolls
// can be compared.
void CharactersManager::Update() { _ragdolls.Update(GetWorld().GetClock().gameTime); }

void CharactersManager::Start() {
    if (NeedGenerate) {
        Generate();
        return;
    }
    // With characters placed in the scene nothing is spawned: the player's controller is started
    // and the minimap receives the lists as loaded.
    if (CharacterParameters* player = Player.Get()) StartPlayer(player->Object());
    GiveMinimap();
}

void CharactersManager::StartPlayer(engine::SceneObject& o) {
    auto* controller = o.GetComponent<CharacterController3d>();
    if (controller)
        controller->StartLogic();
    else
        Log::Warning(Str("Attention! There is no player controller on :", o.Name()));
    // The HUD's buttons act on this player.
    UI::UIManager* ui = UI::UIManager::Instance();
    // Runs even when the controller is missing; the HUD then holds an empty handle.
    if (HUD* hud = ui ? ui->Hud.Get() : nullptr) hud->Char = engine::Handle<CharacterController3d>(controller);
}

// Draws a random socket and removes it from the list, so no two characters get the same entry. An
// empty list gives an empty reference, and callers check for that first.
engine::ObjectRef CharactersManager::TakeSocket() {
    if (availableSockets.empty()) return {};
    const std::size_t i = GetWorld().GetRandom().Index(availableSockets.size());
    engine::ObjectRef socket = availableSockets[i];
    availableSockets.erase(availableSockets.begin() + static_cast<std::ptrdiff_t>(i));
    return socket;
}

engine::SceneObject* CharactersManager::Spawn(const engine::TemplateRef& tmpl,
                                              const engine::ObjectRef& socket) {
    engine::Random& random = GetWorld().GetRandom();
    // Draw order per character: socket (taken already), template, height, yaw.
    const float lift = random.Range(-2.0f, 5.0f);
    // Height and yaw are drawn in separate statements because C++ does not fix the order in which
    // function arguments are evaluated; merging them into the call could change what a given seed
    // produces.
    const float yaw = random.Range(0.0f, 360.0f);
    // Made where it starts: made at the origin and moved, every character would first
    // pair with every other one there in the physics.
    const engine::SceneObject* s = socket.Get();
    // A socket at height 50 gives a start between 48 and 55. A socket that does not resolve counts
    // as the world origin.
    const engine::Vec3 at = (s ? s->GetTransform().Position() : engine::Vec3(0)) + engine::kUp * lift;
    return GetWorld().Instantiate(tmpl.name, at, engine::QuatFromEuler({0, yaw, 0}));
}

void CharactersManager::Generate() {
    PlayersCount = 59;
    // Works on a copy, so Sockets keeps the full list while availableSockets is used up.
    availableSockets.assign(Sockets.begin(), Sockets.end());
    // The extra one is the player: 59 bots need 60 sockets.
    const int needed = PlayersCount + 1;
    if (static_cast<int>(availableSockets.size()) < needed) {
        // Every character needs a socket of its own: with too few, fewer bots take part.
        Log::Warning(Str("The scene has ", availableSockets.size(), " spawn sockets for ", needed,
                         " characters; generating ",
                         std::max(0, static_cast<int>(availableSockets.size()) - 1), " bots"));
    }
    if (availableSockets.empty()) {
        Log::Error("Attention! There are no spawn sockets attached to :" + Name());
        // The label adds one for the player, so it shows 0 living of 1 here.
        PlayersCount = 0;
        UpdateAliveLabel();
        return;
    }
    if (PlayerTemplate.Empty()) {
        Log::Error("Attention! There is no player template attached to :" + Name());
        return;
    }
    const engine::ObjectRef socket = TakeSocket();
    engine::SceneObject* o = Spawn(PlayerTemplate, socket);
    CharacterParameters* cp = o ? o->GetComponent<CharacterParameters>() : nullptr;
    if (!cp) {
        Log::Error("Attention! The player template has no vitals: " + PlayerTemplate.name);
        return;
    }
    Player = CharacterRef(cp);
    StartPlayer(*o);
    Characters.push_back(Player);
    // Fewer sockets than characters: the bots that have none stay out of the match.
    PlayersCount = std::min(PlayersCount, static_cast<int>(availableSockets.size()));
    GenerateEnemies();
}

void CharactersManager::GenerateEnemies() {
    if (_enemiesGenerated) {
        Log::Warning("Attention! The bots have been generated already by :" + Name());
        return;
    }
    // Set before the loop, so a run that stops early still counts as the one allowed run.
    _enemiesGenerated = true;
    engine::Random& random = GetWorld().GetRandom();
    for (int i = 0; i < PlayersCount; ++i) {
        if (availableSockets.empty()) {
            Log::Warning(Str("Out of spawn sockets after ", i, " of ", PlayersCount, " bots"));
            break;
        }
        if (EnemyTemplate.empty()) {
            Log::Error("Attention! There are no bot templates attached to :" + Name());
            break;
        }
        const engine::ObjectRef socket = TakeSocket();
        const engine::TemplateRef& tmpl = EnemyTemplate[random.Index(EnemyTemplate.size())];
        engine::SceneObject* o = Spawn(tmpl, socket);
        CharacterParameters* cp = o ? o->GetComponent<CharacterParameters>() : nullptr;
        if (!cp) {
            Log::Error("Attention! The bot template has no vitals: " + tmpl.name);
            // A template without vitals uses up its socket and its turn, so the match gets one bot
            // fewer.
            continue;
        }
        Characters.push_back(CharacterRef(cp));
        Enemies.push_back(CharacterRef(cp));
    }
    UpdateAliveLabel();
    GiveMinimap();
}

// Called once Enemies is filled, since that list is what the map is given. Without a player the
// map gets an empty reference.
void CharactersManager::GiveMinimap() {
    UI::UIManager* ui = UI::UIManager::Instance();
    auto* map = ui ? ui->Map.Get() : nullptr;
    if (!map) return;
    CharacterParameters* player = Player.Get();
    map->SetParameters(player ? player->Object().Ref() : engine::ObjectRef(), Enemies);
}

void CharactersManager::UpdateAliveLabel() {
    UI::UIManager* ui = UI::UIManager::Instance();
    if (HUD* hud = ui ? ui->Hud.Get() : nullptr)
        hud->UpdateAliveCount(static_cast<int>(Characters.size()), PlayersCount + 1);
}

std::vector<CharacterParameters*> CharactersManager::GetClosest(const CharacterParameters& looker,
                                                                float dist) const {
    std::vector<CharacterParameters*> result;
    // The search is horizontal and leaves out the edge: at a distance of 10, someone exactly 10
    // metres away is not returned, whatever the height difference.
    Near({.center = looker.GetTransform().Position(), .radius = dist, .horizontal = true, .includeEdge = false},
         result);
    // The looker is a living character at distance zero, so the search finds it too; comparing
    // transforms removes it.
    std::erase_if(result, [&](const CharacterParameters* c) { return &c->GetTransform() == &looker.GetTransform(); });
    return result;
}

void CharactersManager::CharacterDie(CharacterParameters* cp) {
    auto it = std::find(Characters.begin(), Characters.end(), CharacterRef(cp));
    // A character that is not on the roster is tolerated, and the checks below still run.
    if (it != Characters.end()) Characters.erase(it);
    // The win applies only to generated matches and only if the one left is the player. The
    // character must be erased first: when the last bot falls, the list goes from 2 to 1.
    if (Characters.size() == 1 && NeedGenerate) {
        const CharacterParameters* last = Characters.front().Get();
        if (last && !last->IsEnemy)
            if (GameManager* gm = GameManager::Instance()) gm->Win();
    }
    UpdateAliveLabel();
}
