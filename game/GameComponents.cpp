/*
 * Fills engine::ComponentRegistry with the component types that content can name, the engine's own
 * groups first and the game's classes after them. RegisterGameComponents is the way in: it runs
 * RegisterAll through a once flag, and RegisterAll calls the engine's group functions, then Add
 * for one game class after another, then the scene builders and the armoury. StartGameWorld calls
 * it before engine::StartWorld, since the World reads its templates while it is being made.
 * Including a header here registers nothing by itself; a new component also needs its Add line.
 */
#include "game/GameComponents.h"

#include <mutex>

#include "engine/core/Camera.h"
#include "engine/core/Content.h"
#include "engine/anim/Animator.h"
#include "engine/nav/NavMeshModifier.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiSystem.h"
#include "game/ai/AIController.h"
#include "game/ai/AimModule.h"
#include "game/ai/StuckGuard.h"
#include "game/ai/EnemyController.h"
#include "game/ai/NicknameGenerator.h"
#include "game/core/RedZoneView.h"
#include "game/ui/PlayerBarController.h"
#include "game/tools/AutoRotation.h"
#include "game/tools/CityWalk.h"
#include "game/tools/CopyPosition.h"
#include "game/tools/DemoGameManager.h"
#include "game/tools/FpsCounter.h"
#include "game/tools/IntroAnimator.h"
#include "game/tools/SceneOptimizationManager.h"
#include "game/tools/ShootoutBrain.h"
#include "game/weapons/AutoDespawner.h"
#include "game/weapons/BulletController.h"
#include "game/weapons/LaserController.h"
#include "game/weapons/StandartMissile.h"
#include "game/weapons/WeaponController.h"
#include "game/analytics/AnalyticsManager.h"
#include "game/analytics/nuvex/NuvexBehaviour.h"
#include "game/core/CharacterParameters.h"
#include "game/core/CharactersManager.h"
#include "game/core/DontDestroyable.h"
#include "game/core/GameCore.h"
#include "game/core/GameManager.h"
#include "game/core/PlaneController.h"
#include "game/core/RedZoneController.h"
#include "game/core/UIManager.h"
#include "game/frontend/DataManager.h"
#include "game/frontend/LosePanel.h"
#include "game/player/CameraController.h"
#include "game/player/CharacterController3d.h"
#include "game/ui/PauseMenu.h"
#include "game/ui/DeathBarController.h"
#include "game/ui/DeathBarItemController.h"
#include "game/ui/HUD.h"
#include "game/ui/MinimapController.h"
#include "game/world/CityBlocks.h"
#include "game/core/Parachute.h"
#include "game/ai/HandApplyer.h"
#include "game/ai/Enemy1Custom.h"
#include "game/items/BoxController.h"
#include "game/items/DropItem.h"
#include "game/items/DropManager.h"
#include "game/items/HealthBoxController.h"
#include "game/items/ItemMarker.h"
#include "game/items/MoneyDropItem.h"
#include "game/items/PickingFx.h"
#include "game/items/WeaponItem.h"
#include "game/weapons/Armoury.h"
#include "game/frontend/Lobby.h"
#include "game/frontend/LoaderIdle.h"
#include "game/frontend/LobbyLoaderIdle.h"
#include "game/frontend/SceneCoordinator.h"
#include "game/player/PracticePanels.h"
#include "game/tutorial/TutorialManager.h"
#include "game/ui/DelayedReveal.h"
#include "game/tutorial/TutorialWatchers.h"
#include "game/rig/WeaponContainer.h"
#include "game/rig/WeaponComponentContainer.h"
#include "game/rig/SimpleBillAnimator.h"
#include "game/rig/PlayerController.h"
#include "game/rig/WeaponController.h"
#include "game/rig/UIView.h"
#include "game/rig/MuzzleflashRandom.h"
#include "game/rig/Rotater.h"
#include "game/rig/WeaponAnimationListener.h"
#include "game/rig/StandartBullet.h"
#include "game/rig/StandartLaser.h"

namespace {
// Files T under its own kTypeName, so the name is written once, in the class.
// AIModule::AIController, for example, declares COMPONENT_TYPE("AIModule.AIController"), with a
// dot where C++ has two colons. T must be a complete type here, so a forward declaration in place
// of its header is not enough.
template <class T>
void Add() {
    engine::ComponentRegistry::Register<T>(T::kTypeName);
}
}  // namespace

namespace {
// Runs inside call_once, so it takes no lock of its own. Nothing called from here may call
// RegisterGameComponents: the flag would still be busy with this run, and the call would wait for
// itself.
void RegisterAll() {
    engine::RegisterEngineComponents();
    engine::RegisterRenderComponents();
    engine::RegisterAnimComponents();
    engine::RegisterUiComponents();
    engine::RegisterPhysicsComponents();
    engine::RegisterNavComponents();
    Add<AIModule::AimModule>();
    Add<AIModule::EnemyController>();
    Add<AIModule::AIController>();
    Add<AIModule::StuckGuard>();
    Add<AIModule::NicknameGenerator>();
    Add<AutoDespawner>();
    Add<BulletController>();
    Add<LaserController>();
    Add<CityWalk>();
    Add<ShootoutBrain>();
    Add<StandartMissile>();
    Add<WeaponController>();
    Add<RedZoneView>();
    Add<UI::DeathBar::PlayerBarController>();
    Add<AnalyticsManager>();
    Add<Nuvex::NuvexBehaviour>();
    Add<CameraController>();
    Add<CameraClearance>();
    Add<CharacterController3d>();
    Add<CharacterParameters>();
    Add<CharactersManager>();
    Add<DataModule::DataManager>();
    Add<DontDestroyable>();
    Add<GameCore>();
    Add<GameManager>();
    Add<HUD>();
    Add<LosePanel>();
    Add<PlaneController>();
    Add<RedZoneController>();
    Add<UI::DeathBar::DeathBarController>();
    Add<UI::MiniMap::MinimapController>();
    Add<UI::UIManager>();
    Add<Parachute>();
    Add<AIModule::HandApplyer>();
    Add<AIModule::Enemy1Custom>();
    Add<DropManager>();
    Add<WeaponItem>();
    Add<BoxController>();
    Add<HealthBoxController>();
    Add<MoneyDropItem>();
    Add<DropItem>();
    Add<PickingFx>();
    Add<ItemMarker>();
    Add<PauseMenu>();
    Add<UI::DeathBar::DeathBarItemController>();
    Add<LoaderIdle>();
    Add<LobbyLoaderIdle>();
    Add<Lobby>();
    Add<SceneCoordinator>();
    Add<FpsCounter>();
    Add<SceneOptimizationManager>();
    Add<DelayedReveal>();
    Add<TutorialManager>();
    // This class and the four after it have no include of the same name; their declarations arrive
    // through other headers in the list, so search for the class name rather than a file name.
    Add<KillEnemyPanel>();
    Add<FindWeapon>();
    Add<OpenBox>();
    Add<RotateHorizontalPanel>();
    Add<RotateVerticalPanel>();
    Add<DemoGameManager>();
    Add<IntroAnimator>();
    Add<CopyPosition>();
    Add<AutoRotation>();
    Add<Tarvik::WeaponContainer>();
    Add<Tarvik::WeaponComponentContainer>();
    Add<Tarvik::SimpleBillAnimator>();
    Add<Tarvik::PlayerController>();
    // A different class from the global WeaponController added earlier. Without the Tarvik
    // qualifier the line would still compile, but it would register the global one again and leave
    // this one out.
    Add<Tarvik::WeaponController>();
    Add<Tarvik::UIView>();
    Add<Tarvik::MuzzleflashRandom>();
    Add<Tarvik::Rotater>();
    Add<Tarvik::WeaponAnimationListener>();
    Add<Tarvik::StandartBullet>();
    Add<Tarvik::StandartLaser>();
    // Scene builders are not component types and so do not pass through Add, but they belong to
    // the same single run.
    city::RegisterSceneBuilders();
    RegisterArmoury();
}
}  // namespace

void RegisterGameComponents() {
    // The registry is filled once and only read afterwards, so Worlds made on several
    // threads at once may all ask for it.
    static std::once_flag once;
    // If RegisterAll throws, call_once leaves the flag unset and passes the exception on, so the
    // next call runs the whole list again from its first line.
    std::call_once(once, RegisterAll);
}
