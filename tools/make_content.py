#!/usr/bin/env python3
"""Writes the content files: character, weapon and effect templates, and the scenes.

The JSON under content/ is what the game reads; this script is how it is made, so
that sockets, layouts and the many similar templates stay consistent. Edit here and
run it again (python3 tools/make_content.py); hand edits to the JSON are overwritten.
"""
import json
import math
import os
import random

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content")

# Layers: what rays and explosions can touch.
WORLD, CHARACTERS, RAGDOLL = 0, 8, 9

NAMES = """Viper Rook Nimbus Kestrel Glitch Havoc Sable Tundra Jinx Quasar Blitz Mako Onyx Pixel
Raptor Cinder Drift Echo Flux Gambit Hex Ion Jolt Karma Lynx Mirage Nova Orbit Pulse Quill Rift
Sting Talon Umbra Vortex Wisp Xeno Yeti Zephyr Ash Bolt Crux Dusk Ember Frost Grim Haze Iris
Jade Knox Loot Moss Nitro Omen Pike Quake Rex Shard Titan Ursa Vex Wolf Zinc Arrow Bandit Comet
Dagger Fang Ghost Husky Inferno Joker Kodiak Lancer Marauder Ninja Otter Panther Ranger Scout
Tiger Wraith Badger Coyote""".split()

BOT_LOGICS = [
    {"Priority": 100, "LogicType": "RunInZone", "MinTimeForNextLogic": 3, "OnlyChangeItself": True},
    {"Priority": 95, "LogicType": "CollectDrop", "MinTimeForNextLogic": 10},
    {"Priority": 90, "LogicType": "LookForGun", "MinTimeForNextLogic": 15},
    {"Priority": 80, "LogicType": "LookForEnemy", "MinTimeForNextLogic": 5},
    {"Priority": 60, "LogicType": "CollectHealing", "MinTimeForNextLogic": 10},
    {"Priority": 0, "LogicType": "Idle", "MinTimeForNextLogic": -1},
]


def dump(obj, *path):
    with open(os.path.join(ROOT, *path), "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def mesh(kind, color, shadows=True):
    c = {"type": "MeshRenderer", "mesh": kind, "color": color}
    if not shadows:
        c["castShadows"] = False
    return c


# ---------------------------------------------------------------- characters

def joint_of(joint):
    if not joint:
        return []
    parent, anchor, swing, twist = joint
    return [{"type": "Joint", "connectedBody": parent, "anchor": anchor, "swingLimit": swing, "twistLimit": twist}]


def ragdoll_part(name, pos, shape, size, mass, color, joint=None):
    """A limb: collider and body on the part, the visible mesh on a scaled child, and
    a joint (parent limb, anchor, swing, twist) that keeps the fallen body together."""
    if shape == "box":
        collider, scale = {"type": "BoxCollider", "size": size}, size
    elif shape == "sphere":
        collider, scale = {"type": "SphereCollider", "radius": size}, [size * 2] * 3
    else:
        radius, height = size
        collider, scale = {"type": "CapsuleCollider", "radius": radius, "height": height}, [radius * 2, height, radius * 2]
    return {"name": name, "layer": RAGDOLL, "position": pos,
            "components": [collider, {"type": "Rigidbody", "mass": mass, "drag": 0.1}] + joint_of(joint),
            "children": [{"name": "Mesh", "scale": scale, "components": [mesh(shape, color)]}]}


def character(name, tag, is_enemy, look, extra_components=(), extra_children=(), helmet=False):
    body, skin = look["body"], look["skin"]
    parts = [
        ragdoll_part("Pelvis", [0, 0.95, 0], "box", [0.36, 0.22, 0.22], 12, body),
        # Joints at the waist, neck, shoulders and hips: where the pose turns the limbs.
        ragdoll_part("Torso", [0, 1.3, 0], "box", [0.42, 0.5, 0.26], 18, body, ("Pelvis", [0, -0.25, 0], 25, 20)),
        ragdoll_part("Head", [0, 1.72, 0], "sphere", 0.14, 5, skin, ("Torso", [0, -0.14, 0], 35, 30)),
        ragdoll_part("ArmL", [-0.3, 1.25, 0], "capsule", [0.07, 0.6], 4, body, ("Torso", [0, 0.3, 0], 80, 30)),
        ragdoll_part("ArmR", [0.3, 1.25, 0], "capsule", [0.07, 0.6], 4, body, ("Torso", [0, 0.3, 0], 80, 30)),
        ragdoll_part("LegL", [-0.11, 0.45, 0], "capsule", [0.09, 0.85], 8, look["legs"],
                     ("Pelvis", [0, 0.425, 0], 60, 15)),
        ragdoll_part("LegR", [0.11, 0.45, 0], "capsule", [0.09, 0.85], 8, look["legs"],
                     ("Pelvis", [0, 0.425, 0], 60, 15)),
    ]
    children = parts + [
        {"name": "SightHead", "position": [0, 1.72, 0]},
        {"name": "SightChest", "position": [0, 1.3, 0]},
        {"name": "SightPelvis", "position": [0, 0.95, 0]},
        {"name": "WeaponSocket", "position": [0.22, 1.3, 0.42]},
        {"name": "Parachute", "position": [0, 3.4, 0], "components": [mesh("dome", look["chute"], False)],
         "children": [{"name": "LeftSocket", "position": [-0.7, -1.2, 0]},
                      {"name": "RightSocket", "position": [0.7, -1.2, 0]}]},
        {"name": "Bar", "position": [0, 2.25, 0], "components": [{"type": "UI.DeathBar.PlayerBarController"}]},
        {"name": "Money", "active": False, "scale": [0, 0, 0], "components": [mesh("coin", [1, 0.85, 0.2])]},
    ] + list(extra_children)
    if helmet:
        children.append({"name": "Helmet", "layer": RAGDOLL, "position": [0, 1.86, 0],
                         "components": [{"type": "SphereCollider", "radius": 0.16},
                                        {"type": "Rigidbody", "mass": 1, "drag": 0.1},
                                        mesh("helmet", look["helmet"])]})
    vitals = {"type": "CharacterParameters", "IsEnemy": is_enemy, "Bar": "Bar", "Anim": ".",
              "CheckVisibilitySockets": ["SightHead", "SightChest", "SightPelvis"], "Money": "Money"}
    if helmet:
        vitals["Helm"] = "Helmet"
    return {
        "name": name, "tag": tag, "layer": CHARACTERS,
        "components": [
            {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
            # Drag 0.9 gives a parachute's few metres per second; frozen so it stays upright.
            {"type": "Rigidbody", "mass": 70, "drag": 0.9, "freezeRotation": True},
            {"type": "Animator", "controller": "empty"},
            # Turns the limbs from the animator's parameters while it is enabled.
            {"type": "HumanoidPose", "Anim": "."},
            vitals,
        ] + list(extra_components),
        "children": children,
    }


LOOKS = {
    "Player": {"body": [0.15, 0.45, 0.85], "skin": [0.95, 0.78, 0.62], "legs": [0.2, 0.22, 0.3],
               "chute": [0.95, 0.55, 0.1], "helmet": [0.3, 0.3, 0.3]},
    "BotRunner": {"body": [0.75, 0.2, 0.2], "skin": [0.85, 0.66, 0.5], "legs": [0.25, 0.2, 0.2],
                  "chute": [0.8, 0.8, 0.85], "helmet": [0.3, 0.3, 0.3]},
    "BotSoldier": {"body": [0.3, 0.45, 0.25], "skin": [0.7, 0.52, 0.4], "legs": [0.3, 0.3, 0.2],
                   "chute": [0.45, 0.55, 0.35], "helmet": [0.25, 0.35, 0.2]},
    "BotHeavy": {"body": [0.35, 0.35, 0.38], "skin": [0.55, 0.4, 0.3], "legs": [0.15, 0.15, 0.18],
                 "chute": [0.3, 0.3, 0.35], "helmet": [0.2, 0.2, 0.22]},
}


def player(name, extra=()):
    return character(name, "Player", False, LOOKS["Player"],
                     [{"type": "CharacterController3d", "Anim": "."}] + list(extra),
                     [{"name": "CameraRig", "components": [{"type": "CameraController"}]}])


def bot(name, look, helmet, extra=()):
    return character(name, "Enemy", True, LOOKS[look],
                     [{"type": "AIModule.EnemyController", "Anim": "."}, {"type": "AIModule.AimModule"}] + list(extra),
                     helmet=helmet)


def fighter(weapon):
    return {"type": "ShootoutBrain", "Weapon": weapon, "HandSocket": "WeaponSocket", "Chute": "Parachute"}


# ---------------------------------------------------------------- weapons and effects

def effect(name, components, life, lift=(0, 0)):
    return {"name": name, "components": components +
            [{"type": "AutoDespawner", "LifeTime": life, "VFXPositionUp": list(lift)}]}


def particles(color, burst=0, rate=0, lifetime=0.4, speed=3, size=0.15, emitting=True):
    return {"type": "ParticleSystem", "color": color, "burst": burst, "rate": rate, "lifetime": lifetime,
            "speed": speed, "size": size, "emissionEnabled": emitting}


def projectile(name, kind, fields, color, trail):
    c = {"type": kind, "Rayc": [WORLD, CHARACTERS, RAGDOLL], "BulletTrail": trail, "TrailSocket": "."}
    c.update(fields)
    return {"name": name, "components": [c, mesh("sphere", color, False)], "scale": [0.06, 0.06, 0.3]}


def gun(name, weap, color, fields, hit_chance, body_color, extra_children=(), extra_components=()):
    wc = {"type": "WeaponController", "Weap": weap, "Color": color, "Socket": "Muzzle",
          "HandSocket": "Grip", "HitChance": hit_chance}
    wc.update(fields)
    return {"name": name, "components": [wc, mesh("gun", body_color)] + list(extra_components),
            "children": [{"name": "Muzzle", "position": [0, 0.03, 0.45]},
                         {"name": "Grip", "position": [0, -0.05, 0.18]}] + list(extra_children)}


def templates():
    chars = [player("Player"), bot("BotRunner", "BotRunner", False), bot("BotSoldier", "BotSoldier", True),
             bot("BotHeavy", "BotHeavy", True)]
    # The arena's fighters: the same bodies with a scripted brain and a set gun each.
    arena = [player("ArenaPlayer", [fighter("AK74")]),
             bot("ArenaPistol", "BotRunner", False, [fighter("Glock")]),
             bot("ArenaRifle", "BotSoldier", True, [fighter("AK74")]),
             bot("ArenaRocket", "BotHeavy", True, [fighter("RPG")]),
             bot("ArenaLaser", "BotSoldier", False, [fighter("LaserPistol")])]
    dump({"templates": chars + arena}, "templates", "characters.json")

    weapons = [
        gun("Glock", "Glock", "None",
            {"Bullet": "PistolBullet", "Muzzle": "MuzzleFlash", "FireSpeed": 240, "MagCount": 12,
             "BulletsCount": 12, "_reloadingTime": 1.2, "Offsets": [0.8, 0.8]},
            [[0, 0.85], [100, 0.6], [400, 0.3], [1600, 0.05]], [0.2, 0.2, 0.22]),
        gun("AK74", "AK74", "Green",
            {"Bullet": "RifleBullet", "Muzzle": "MuzzleFlash", "FireSpeed": 600, "MagCount": 30,
             "BulletsCount": 30, "_reloadingTime": 1.8, "Offsets": [0.6, 0.6]},
            [[0, 0.9], [100, 0.75], [400, 0.45], [1600, 0.15]], [0.35, 0.25, 0.15]),
        gun("RPG", "RPG", "Yellow",
            {"Bullet": "Missile", "Muzzle": "MuzzleFlash", "FireSpeed": 40, "MagCount": 1, "BulletsCount": 1,
             "_reloadingTime": 2.5, "Offsets": [0.3, 0.3]},
            [[0, 0.95], [400, 0.8], [1600, 0.5]], [0.3, 0.35, 0.25]),
        gun("LaserPistol", "LaserPistol", "Pink",
            {"_laser": "Beam", "_tankSize": 3, "_reloadingTime": 1.25, "Offsets": [0.4, 0.4]},
            [[0, 0.9], [400, 0.6], [1600, 0.3]], [0.8, 0.3, 0.7],
            extra_children=[{"name": "Beam", "position": [0, 0.03, 0.45], "components": [
                {"type": "LaserController", "Damage": 25, "Rayc": [WORLD, CHARACTERS, RAGDOLL],
                 "_startFrom": "Beam", "_beamEffect": "Beam", "_laserDistance": 60},
                {"type": "LaserBeam", "length": 60, "color": [1, 0.2, 0.8, 1]}]}]),
    ]
    dump({"templates": weapons}, "templates", "weapons.json")

    fx = [
        projectile("PistolBullet", "BulletController", {"MoveSpeed": 60, "Damage": 12, "HitFx": "BloodHit",
                                                         "MissFx": "SparkHit"}, [1, 0.9, 0.5], "BulletTrail"),
        projectile("RifleBullet", "BulletController", {"MoveSpeed": 90, "Damage": 18, "HitFx": "BloodHit",
                                                        "MissFx": "SparkHit"}, [1, 0.8, 0.4], "BulletTrail"),
        projectile("Missile", "StandartMissile", {"velocity": 40, "explosion": "Explosion", "LifeTime": 4},
                   [0.4, 0.4, 0.35], "SmokeTrail"),
        effect("MuzzleFlash", [particles([1, 0.8, 0.3], burst=6, lifetime=0.08, speed=1, size=0.12)], 0.15),
        effect("BloodHit", [particles([0.7, 0.05, 0.05], burst=10, lifetime=0.35, speed=2)], 0.6),
        effect("SparkHit", [particles([1, 0.9, 0.5], burst=8, lifetime=0.25, speed=4, size=0.06)], 0.5),
        effect("Explosion", [particles([1, 0.5, 0.1], burst=60, lifetime=0.8, speed=8, size=0.5)], 2.0,
               lift=(0.2, 0.5)),
        # Trails outlive the projectiles that carry them, then return to the pool.
        effect("BulletTrail", [{"type": "TrailRenderer", "time": 0.15, "width": 0.04, "color": [1, 0.9, 0.6, 0.8]}],
               6.0),
        effect("SmokeTrail", [particles([0.7, 0.7, 0.7], rate=60, lifetime=1.0, speed=0.3, size=0.3,
                                        emitting=False)], 6.0),
    ]
    dump({"templates": fx}, "templates", "effects.json")

    dump({"templates": [
        {"name": "Ground", "position": [0, -0.5, 0], "scale": [300, 1, 300],
         "components": [{"type": "BoxCollider"}, mesh("box", [0.42, 0.45, 0.4])]},
        {"name": "Wall", "scale": [8, 3, 0.6],
         "components": [{"type": "BoxCollider"}, mesh("box", [0.6, 0.58, 0.55])]},
        {"name": "Crate", "scale": [1.4, 1.4, 1.4],
         "components": [{"type": "BoxCollider"}, mesh("box", [0.55, 0.42, 0.25])]},
    ]}, "templates", "world.json")


# ---------------------------------------------------------------- scenes

def managers(players_template, bot_templates, zone_radius, zone_curve, show_time=20):
    return {"name": "Managers", "components": [
        {"type": "GameManager", "EndPanel": "Canvas/LosePanel",
         "OnHideObjects": ["Canvas/HUD", "Canvas/Minimap", "Canvas/DeathBar", "Canvas/Input"], "Vol": "PostProcess"},
        {"type": "CharactersManager", "Sockets": {"childrenOf": "SpawnSockets"}, "PlayerTemplate": players_template,
         "EnemyTemplate": bot_templates, "NeedGenerate": True, "Logics": BOT_LOGICS},
        {"type": "AnalyticsManager"},
        {"type": "AIModule.NicknameGenerator", "Names": NAMES},
        {"type": "UI.UIManager", "Lose": "Canvas/LosePanel", "Hud": "Canvas/HUD", "Input": "Canvas/Input",
         "Map": "Canvas/Minimap", "DeathBar": "Canvas/DeathBar"},
    ]}, {"name": "RedZone", "components": [
        {"type": "RedZoneController", "View": "RedZone/Wall", "CurrentRadius": zone_radius, "ShowTime": show_time,
         "Anim": zone_curve, "DamagePerSec": 10}],
        # Rotated so the view's local x and y are horizontal and its z is up.
        "children": [{"name": "Wall", "rotation": [-90, 0, 0], "components": [
            {"type": "RedZoneView", "Ps": "RedZone/Wall/Sparks", "mr": "RedZone/Wall",
             "NoColor": [1, 0.1, 0.1, 0], "TargetColor": [1, 0.1, 0.1, 0.45]},
            # Clear until the view fades it in; a white wall stood at the centre before.
            {"type": "MeshRenderer", "mesh": "zone", "texture": "zone_stripes", "castShadows": False,
             "color": [1, 0.1, 0.1, 0]}],
            # Sparks rise all along the ring: about one every 3 m of its length.
            "children": [{"name": "Sparks", "components": [
                dict(particles([1, 0.2, 0.1], rate=max(40, round(2 * math.pi * zone_radius / 3)), lifetime=2,
                               speed=2, size=0.4, emitting=False), shape="circle", radius=0.5)]}]}]}


def rect(anchor, pos, size, pivot=None):
    r = {"type": "RectTransform", "anchorMin": anchor, "anchorMax": anchor, "anchoredPosition": pos,
         "sizeDelta": size}
    if pivot:
        r["pivot"] = pivot
    return r


def text(name, anchor, pos, size, value, font, align="MiddleCenter", color=(1, 1, 1, 1)):
    return {"name": name, "components": [rect(anchor, pos, size), {
        "type": "Text", "text": value, "fontSize": font, "alignment": align, "color": list(color), "wrap": False}]}


def hud():
    """Timer and alive count in a dark bar at the top centre of the phone screen."""
    top = [0.5, 1]
    return {"name": "HUD", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "HUD", "TimeLine": "Canvas/HUD/TopBar/TimeLine", "AliveLabel": "Canvas/HUD/TopBar/AliveLabel"}],
        "children": [{"name": "TopBar", "components": [
            rect(top, [0, -12], [320, 64], pivot=[0.5, 1]),
            {"type": "Image", "sprite": "rounded", "color": [0.05, 0.06, 0.08, 0.55]}], "children": [
            text("TimeLine", [0.25, 0.5], [0, 6], [150, 36], "0 : 00", 28),
            text("TimeCaption", [0.25, 0], [0, 11], [150, 16], "TIME", 12, color=(0.75, 0.8, 0.85, 1)),
            text("AliveLabel", [0.75, 0.5], [0, 6], [150, 36], "60/60", 28, color=(1, 0.85, 0.3, 1)),
            text("AliveCaption", [0.75, 0], [0, 11], [150, 16], "ALIVE", 12, color=(0.75, 0.8, 0.85, 1))]}]}


def common(camera_pos, camera_rot, far):
    return [
        {"name": "Main Camera", "tag": "MainCamera", "position": camera_pos, "rotation": camera_rot,
         "components": [{"type": "Camera", "fieldOfView": 60, "farClip": far}]},
        {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "shadows": "soft"}]},
        {"name": "PostProcess", "components": [{"type": "PostProcessVolume"}]},
        {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            hud(),
            {"name": "Minimap", "components": [{"type": "UI.MiniMap.MinimapController"}]},
            {"name": "DeathBar", "components": [{"type": "UI.DeathBar.DeathBarController"}]},
            {"name": "Input"},
            {"name": "LosePanel", "components": [{"type": "LosePanel"}]}]},
    ]


# Shrink speed (m/s) by match time: fast at first, pauses between the waves, 5 m by
# about minute five.
BATTLE_ZONE = [{"time": 0, "value": 2.5, "mode": "constant"}, {"time": 50, "value": 0, "mode": "constant"},
               {"time": 90, "value": 0.75, "mode": "constant"}, {"time": 150, "value": 0, "mode": "constant"},
               {"time": 180, "value": 0.6, "mode": "constant"}, {"time": 240, "value": 0, "mode": "constant"},
               {"time": 260, "value": 0.65, "mode": "constant"}]


def battle_scene():
    rnd = random.Random(20261223)
    sockets = []
    # 72 sockets 35-60 m up on a jittered 9 x 8 grid over the 160 m city.
    for gx in range(9):
        for gz in range(8):
            x = -72 + gx * 18 + rnd.uniform(-5, 5)
            z = -70 + gz * 20 + rnd.uniform(-5, 5)
            sockets.append({"name": f"Spawn{len(sockets) + 1:02d}",
                            "position": [round(x, 2), round(rnd.uniform(35, 60), 2), round(z, 2)]})
    objects = list(managers("Player", ["BotRunner", "BotSoldier", "BotHeavy"], 200, BATTLE_ZONE))
    objects += common([0, 80, -120], [30, 0, 0], 400)
    objects += [{"template": "Ground"}, {"name": "SpawnSockets", "children": sockets}]
    dump({"scene": "VuzoruVaredoRozo", "objects": objects}, "scenes", "VuzoruVaredoRozo.json")


def arena_scene():
    sockets = []
    for i in range(8):
        a = i * math.tau / 8
        sockets.append({"name": f"Spawn{i + 1}", "position": [round(14 * math.sin(a), 2), 2.5,
                                                              round(14 * math.cos(a), 2)]})
    walls = [{"template": "Wall", "name": f"Wall{i + 1}", "position": p, "rotation": [0, r, 0]}
             for i, (p, r) in enumerate([([0, 1.5, 0], 0), ([6, 1.5, 6], 90), ([-6, 1.5, -6], 90),
                                         ([-7, 1.5, 7], 45), ([7, 1.5, -7], 45)])]
    crates = [{"template": "Crate", "name": f"Crate{i + 1}", "position": p}
              for i, p in enumerate([[3, 0.7, -2], [-3, 0.7, 2], [10, 0.7, 0], [-10, 0.7, 0]])]
    objects = list(managers("ArenaPlayer", ["ArenaPistol", "ArenaRifle", "ArenaRocket", "ArenaLaser"], 30,
                            [[0, 0.5]], show_time=15))
    objects += common([0, 32, -34], [42, 0, 0], 200)
    objects += [{"template": "Ground"}] + walls + crates + [{"name": "SpawnSockets", "children": sockets}]
    dump({"scene": "Arena", "objects": objects}, "scenes", "Arena.json")


def startup_scene():
    dump({"scene": "Startup", "objects": [
        {"name": "GameCore", "components": [{"type": "GameCore"}, {"type": "DataModule.DataManager"}]}]},
        "scenes", "Startup.json")


if __name__ == "__main__":
    templates()
    battle_scene()
    arena_scene()
    startup_scene()
