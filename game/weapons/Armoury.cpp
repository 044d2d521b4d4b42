/*
 * Turns the weapon table's JSON into templates and meshes in two stages. Parsing checks the rows
 * and throws ContentError at the first fault it finds, so generation starts from a checked
 * ArmouryTable and looks colours up without testing for them. The palette is read before the rows,
 * because a row's colour must be in it. What a row makes is tied together by name: the weapon
 * names its projectile, the pickup takes the weapon as its base, and both name the mesh, so shared
 * helpers build those names. The registered generator runs both stages in one call.
 */
#include "game/weapons/Armoury.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <type_traits>

#include "engine/core/ContentValues.h"
#include "engine/core/Recipe.h"
#include "game/GameComponents.h"

using nlohmann::json;

namespace {

// The whole set a row's Class may come from. The error text in ParseRow spells the same list out
// by hand, so a new class has to be added in both places.
constexpr const char* kClasses[] = {"pistol", "smg", "rifle", "heavy", "cannon", "launcher", "laser"};

// Being noreturn, it lets a check end in a plain call: the code after it can rely on the condition
// having held.
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& message) {
    throw engine::ContentError(file + ": " + where + ": " + message);
}

// The fields of one JSON object: each asked for by name, checked and converted; a key
// nobody asked for is refused (a misspelt field would otherwise be silently ignored).
class Fields {
public:
    // Keeps references to the JSON and the file name, so both must outlive this object; only the
    // path is its own copy. Refusing a non-object here means the lookups by key below work on an
    // object.
    Fields(const json& j, const std::string& file, std::string where) : _j(j), _file(file), _where(std::move(where)) {
        if (!_j.is_object()) Fail(_file, _where, "expected an object");
    }

    std::string At(const std::string& field) const { return _where + "." + field; }
    [[noreturn]] void Bad(const std::string& field, const std::string& message) const { Fail(_file, At(field), message); }
    // The name is noted before the lookup, so an optional field counts as known whether or not it
    // is present. The pointer leads into the caller's JSON and is null when the key is absent.
    const json* Raw(const char* name) {
        _asked.emplace_back(name);
        auto it = _j.find(name);
        return it == _j.end() ? nullptr : &*it;
    }

    // Absent: false, `out` unchanged (unless required, then refused).
    template <class T>
    bool Get(const char* name, T& out, bool required) {
        // Going through Raw is what marks the field as asked for, so RejectUnknown accepts it
        // later.
        const json* v = Raw(name);
        if (!v) {
            if (required) Bad(name, "missing");
            return false;
        }
        // The branch is picked at compile time, because ParseEnum has to compile only for the enum
        // types.
        if constexpr (std::is_enum_v<T>) {
            if (!v->is_string()) Bad(name, "expected a name");
            if (!ParseEnum(v->get<std::string>(), out)) Bad(name, "unknown value '" + v->get<std::string>() + "'");
        } else if constexpr (std::is_same_v<T, std::vector<int>>) {
            if (!v->is_array()) Bad(name, "expected an array of integers");
            // The list given replaces any default instead of adding to it, and an empty array
            // gives an empty list. Converting item by item lets an error name the index, as in
            // "Layers[2]".
            out.clear();
            for (std::size_t i = 0; i < v->size(); ++i) {
                int x = 0;
                if (engine::ValueError e = engine::ConvertValue((*v)[i], x))
                    Bad(std::string(name) + "[" + std::to_string(i) + "]" + e.where, e.message);
                out.push_back(x);
            }
        } else {
            // Conversion works on a copy, so a value that fails to convert leaves `out` as it was.
            T value = out;
            if (engine::ValueError e = engine::ConvertValue(*v, value)) Bad(std::string(name) + e.where, e.message);
            out = value;
        }
        return true;
    }
    // A number within [min, max].
    template <class T>
    bool Get(const char* name, T& out, bool required, T min, T max) {
        // T is deduced from `out` and from both bounds, so their types must agree: a float field
        // needs 1.0f, not 1. An absent optional field returns before the range test and keeps its
        // default.
        T v = out;
        if (!Get(name, v, required)) return false;
        // Both ends are allowed. Written as a negated "inside" test, it refuses NaN too, for which
        // each comparison is false.
        if (!(v >= min && v <= max)) Bad(name, "must be " + engine::FloatJson(static_cast<float>(min)).dump() + ".." +
                                                   engine::FloatJson(static_cast<float>(max)).dump());
        out = v;
        return true;
    }

    // Call it after the last Get or Raw, since a field not yet asked for would be refused. It also
    // catches fields that don't fit the case: a bullet shot with a "Radius" fails, because
    // ParseShot asks for that field only for a missile.
    void RejectUnknown() const {
        for (auto it = _j.begin(); it != _j.end(); ++it)
            if (std::find(_asked.begin(), _asked.end(), it.key()) == _asked.end()) Bad(it.key(), "unknown field");
    }

private:
    const json& _j;
    const std::string& _file;
    std::string _where;
    std::vector<std::string> _asked;
};

// High up close, falling with the squared distance: keys in time order, at 0 or
// beyond, values in 0..1 that never rise.
void CheckHitChance(const engine::Curve& c, Fields& f) {
    if (c.Keys().empty()) f.Bad("HitChance", "expected at least one key");
    // Above any allowed chance, so the first key cannot count as a rise. Equal neighbours pass: 1,
    // 0.5, 0.5 is accepted, while 0.5, 0.6 is refused at HitChance[1].
    float last = 2;
    for (std::size_t i = 0; i < c.Keys().size(); ++i) {
        const engine::Curve::Key& k = c.Keys()[i];
        const std::string at = "HitChance[" + std::to_string(i) + "]";
        if (k.time < 0) f.Bad(at, "a squared distance below 0");
        if (k.value < 0 || k.value > 1) f.Bad(at, "a chance outside 0..1");
        if (k.value > last) f.Bad(at, "the chance rises with distance");
        last = k.value;
    }
}

// Kind is read first because it decides which other fields are asked for; those of another kind
// then end up refused as unknown. The where path comes from the row, so a fault reads like
// "weapons[3] (AK74).Shot.Speed".
ArmouryShot ParseShot(const json& j, const std::string& file, const std::string& where) {
    Fields f(j, file, where);
    ArmouryShot s;
    std::string kind;
    f.Get("Kind", kind, true);
    if (kind == "bullet") s.kind = ShotKind::Bullet;
    else if (kind == "missile") s.kind = ShotKind::Missile;
    else if (kind == "laser") s.kind = ShotKind::Laser;
    else f.Bad("Kind", "unknown '" + kind + "'; expected bullet, missile or laser");
    f.Get("Damage", s.damage, true, 1, 1000);
    if (s.kind == ShotKind::Laser) {
        f.Get("TankSize", s.tankSize, true, 0.1f, 60.0f);
        f.Get("Range", s.range, true, 1.0f, 1000.0f);
        f.Get("Layers", s.layers, true);
        // The same range ReadLayerMask accepts, since a layer becomes one bit of a 32-bit mask.
        // Here a bad number stops the load, where ReadLayerMask would report it and carry on
        // without that layer.
        for (std::size_t i = 0; i < s.layers.size(); ++i)
            if (s.layers[i] < 0 || s.layers[i] > 31) f.Bad("Layers[" + std::to_string(i) + "]", "must be 0..31");
        f.Get("Beam", s.beam, true);
    } else {
        f.Get("Base", s.base, true);
        if (s.base.empty()) f.Bad("Base", "expected a projectile template's name");
        f.Get("Speed", s.speed, true, 1.0f, 1000.0f);
        if (s.kind == ShotKind::Missile) f.Get("Radius", s.radius, true, 0.1f, 50.0f);
        // Whether the field was given is kept apart from its value: ProjectileVariant overrides
        // the base's colour or scale only when it was, so even a white tracer can be asked for.
        s.hasTracer = f.Get("Tracer", s.tracer, false);
        s.hasSize = f.Get("Size", s.size, false);
        // Zero is excluded on each axis, so the range overload, which includes both its ends,
        // would not do here.
        if (s.hasSize)
            for (int a = 0; a < 3; ++a)
                if (!(s.size[a] > 0 && s.size[a] <= 10)) f.Bad("Size[" + std::to_string(a) + "]", "must be above 0, at most 10");
    }
    f.RejectUnknown();
    return s;
}

ArmouryRow ParseRow(const json& j, const std::string& file, std::size_t index) {
    std::string where = "weapons[" + std::to_string(index) + "]";
    // Puts the kind into the path before anything is checked, so even an error about Weap itself
    // shows what was written. The object test comes first because indexing by key needs an object;
    // a row that isn't one is refused by Fields just below.
    if (j.is_object() && j.contains("Weap") && j["Weap"].is_string()) where += " (" + j["Weap"].get<std::string>() + ")";
    Fields f(j, file, where);
    ArmouryRow row;
    f.Get("Weap", row.weap, true);
    // RedZone is a value of WeaponName, so a name that parses is not yet proof of a weapon.
    if (row.weap == WeaponName::RedZone) f.Bad("Weap", "RedZone is no weapon");
    f.Get("Color", row.color, true);
    f.Get("Class", row.weaponClass, true);
    if (std::none_of(std::begin(kClasses), std::end(kClasses), [&](const char* c) { return row.weaponClass == c; }))
        f.Bad("Class", "unknown '" + row.weaponClass + "'; expected pistol, smg, rifle, heavy, cannon, launcher or laser");
    // Raw marks "Shot" as known to this row, while ParseShot checks the inner object with a Fields
    // of its own. Each level thus refuses its own unknown keys.
    if (const json* shot = f.Raw("Shot")) row.shot = ParseShot(*shot, file, f.At("Shot"));
    else f.Bad("Shot", "missing");
    const bool laser = row.shot.kind == ShotKind::Laser;
    // The two must agree both ways: class "laser" with a bullet shot fails, and so does class
    // "rifle" with a laser shot.
    if ((row.weaponClass == "laser") != laser) f.Bad("Class", "a laser weapon, and only one, fires a laser shot");
    // A laser has neither a rate of fire nor a magazine, so giving either field is refused as
    // unknown. The row then keeps its defaults of 300 and 30, which WeaponTemplate doesn't write
    // for a laser.
    if (!laser) {
        f.Get("FireSpeed", row.fireSpeed, true, 1.0f, 3000.0f);
        f.Get("MagCount", row.magCount, true, 1, 1000);
    }
    f.Get("ReloadingTime", row.reloadingTime, true, 0.05f, 30.0f);
    // Optional: when absent the row keeps 0.25 seconds, and the template still gets that value
    // written out.
    f.Get("MinStartFireDelay", row.minStartFireDelay, false, 0.0f, 5.0f);
    f.Get("Offsets", row.offsets, true);
    if (!(row.offsets.x >= 0 && row.offsets.y >= 0 && row.offsets.x <= 30 && row.offsets.y <= 30))
        f.Bad("Offsets", "each must be 0..30 degrees");
    // Read twice on purpose: as a curve, to check its keys, and as the JSON written, which goes
    // into the template unchanged. The second lookup cannot come back null, because the required
    // Get has thrown by then if the field is absent.
    f.Get("HitChance", row.hitChance, true);
    row.hitChanceJson = *f.Raw("HitChance");
    CheckHitChance(row.hitChance, f);
    f.Get("Flash", row.flash, false);
    f.Get("Muzzle", row.muzzle, true);
    f.Get("Grip", row.grip, true);
    // Parsed now so that a bad mesh is reported with its row; GenerateArmoury turns the recipe
    // back into JSON.
    if (const json* mesh = f.Raw("Mesh")) row.mesh = engine::ParseMeshRecipe(*mesh, file, f.At("Mesh"));
    else f.Bad("Mesh", "missing");
    f.RejectUnknown();
    return row;
}

// Alpha is written only when it isn't 1, so an opaque colour comes out as three numbers and a
// half-transparent one as four.
json ColorJson(const engine::Color& c) {
    using engine::FloatJson;
    json j = json::array({FloatJson(c.r), FloatJson(c.g), FloatJson(c.b)});
    if (c.a != 1) j.push_back(FloatJson(c.a));
    return j;
}

json Vec3Json(const engine::Vec3& v) {
    using engine::FloatJson;
    return json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)});
}

// Builds a variant that holds only what differs from the base projectile; the rest comes from the
// template named in Base. Must not be called for a laser, which has no projectile name and would
// fall into the bullet branch; GenerateArmoury skips lasers.
json ProjectileVariant(const ArmouryRow& row) {
    const ArmouryShot& s = row.shot;
    json edits = json::object();
    // A missile and a bullet take damage and speed through different components and under
    // different field names, so the base has to fit the shot's Kind.
    if (s.kind == ShotKind::Missile)
        edits[":StandartMissile"] = {{"HitDamage", s.damage}, {"Velocity", engine::FloatJson(s.speed)},
                                     {"ExplosionRadius", engine::FloatJson(s.radius)}};
    else
        edits[":BulletController"] = {{"Damage", s.damage}, {"MoveSpeed", engine::FloatJson(s.speed)}};
    if (s.hasTracer) edits[":MeshRenderer"] = {{"Color", ColorJson(s.tracer)}};
    json v = {{"name", ProjectileTemplateName(row)}, {"base", s.base}, {"override", edits}};
    // The scale belongs to the object itself, so it sits beside "override" and not inside it.
    if (s.hasSize) v["scale"] = Vec3Json(s.size);
    return v;
}

// Builds the weapon from its controller, its mesh and its child sockets. The controller refers to
// the children by name, so the names "Muzzle", "Grip" and "Beam" must stay the same in both
// places. Its "Muzzle" field is something else: the flash effect's template, while "Socket" names
// the child.
json WeaponTemplate(const ArmouryRow& row, const ArmouryTable& table) {
    const char* kind = ToString(row.weap);
    const char* colour = ToString(row.color);
    json weapon = {{"type", "WeaponController"},
                   {"Weap", kind},
                   {"Color", colour},
                   {"Socket", "Muzzle"},
                   {"HandSocket", "Grip"},
                   {"HitChance", row.hitChanceJson},
                   {"Muzzle", row.flash},
                   {"ReloadingTime", engine::FloatJson(row.reloadingTime)},
                   {"MinStartFireDelay", engine::FloatJson(row.minStartFireDelay)},
                   {"Offsets", json::array({engine::FloatJson(row.offsets.x), engine::FloatJson(row.offsets.y)})}};
    json children = json::array({{{"name", "Muzzle"}, {"position", Vec3Json(row.muzzle)}},
                                 {{"name", "Grip"}, {"position", Vec3Json(row.grip)}}});
    // A laser carries its shot as a "Beam" child at the muzzle's position instead of naming a
    // projectile. That one child is both where the ray starts and the effect shown, and
    // LaserDistance and Length both come from the row's range, so a range of 50 sets both to 50.
    if (row.shot.kind == ShotKind::Laser) {
        weapon["Laser"] = "Beam";
        weapon["TankSize"] = engine::FloatJson(row.shot.tankSize);
        children.push_back(
            {{"name", "Beam"},
             {"position", Vec3Json(row.muzzle)},
             {"components",
              json::array({{{"type", "LaserController"},
                            {"Damage", row.shot.damage},
                            {"Rayc", row.shot.layers},
                            {"StartFrom", "Beam"},
                            {"BeamEffect", "Beam"},
                            {"LaserDistance", engine::FloatJson(row.shot.range)}},
                           {{"type", "LaserBeam"}, {"Length", engine::FloatJson(row.shot.range)},
                            {"Color", ColorJson(row.shot.beam)}}})}});
    } else {
        // Must equal the name ProjectileVariant gives its template, so both ask the same helper.
        weapon["Bullet"] = ProjectileTemplateName(row);
        weapon["FireSpeed"] = engine::FloatJson(row.fireSpeed);
        weapon["MagCount"] = row.magCount;
        weapon["BulletsCount"] = row.magCount;
    }
    // The palette lookup throws for a missing colour. ParseArmoury has refused such rows, but a
    // table filled in by hand must hold the colour of each of its rows.
    json components = json::array(
        {weapon, {{"type", "MeshRenderer"}, {"Mesh", WeaponMeshName(row.weap)}, {"Texture", engine::kToneTexture},
                  {"Color", ColorJson(table.palette.at(row.color))}}});
    return {{"name", row.Name()}, {"components", components}, {"children", children}};
}

// The same weapon lying on the ground: a variant "<kind>Pickup" carrying the pickup
// block, kept apart from the weapon so the one a character holds from the start (the
// bots' pistol) has no glow or trigger. The block's WeaponItem gets the row's kind and
// colour, and its display copy ("AnimatedWeap") the weapon's own mesh and colour.
json PickupTemplate(const ArmouryRow& row, const ArmouryTable& table) {
    json components = json::array();
    // Taken by copy: the block is shared by all the rows, and this row's kind and colour must not
    // leak into the next one's pickup.
    for (json c : table.pickupComponents) {
        if (c.value("type", "") == "WeaponItem") {
            c["Weap"] = ToString(row.weap);
            c["WeapCol"] = ToString(row.color);
        }
        components.push_back(std::move(c));
    }
    json children = json::array();
    // Copied for the same reason as the components. Children other than "AnimatedWeap" pass
    // through as written.
    for (json c : table.pickupChildren) {
        if (c.value("name", "") == "AnimatedWeap" && c.contains("components"))
            for (json& part : c["components"])
                if (part.value("type", "") == "MeshRenderer") {
                    part["Mesh"] = WeaponMeshName(row.weap);
                    part["Texture"] = engine::kToneTexture;
                    part["Color"] = ColorJson(table.palette.at(row.color));
                }
        children.push_back(std::move(c));
    }
    // The base is the weapon's own template, so the pickup inherits its mesh and sockets and adds
    // only the block.
    json v = {{"base", row.Name()}, {"name", PickupTemplateName(row.weap)}, {"components", components},
              {"children", children}};
    // A scale of 1 on all axes is left out, so the pickup then says nothing about scale.
    if (table.pickupScale != engine::Vec3(1)) v["scale"] = Vec3Json(table.pickupScale);
    return v;
}

}  // namespace

// Reads the palette, then the pickup block, then the rows. The first fault throws, so a caller
// gets a complete table or none.
ArmouryTable ParseArmoury(const json& j, const std::string& file) {
    if (!j.is_object()) Fail(file, "(top)", "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "palette" && it.key() != "pickup" && it.key() != "weapons") Fail(file, it.key(), "unknown key");
    ArmouryTable table;

    // Presence is tested before indexing, because looking up a missing key in const JSON is
    // undefined behaviour in nlohmann::json.
    if (!j.contains("palette") || !j["palette"].is_object()) Fail(file, "palette", "expected an object of colours");
    for (auto it = j["palette"].begin(); it != j["palette"].end(); ++it) {
        WeaponColor c{};
        if (!ParseEnum(it.key(), c)) Fail(file, "palette." + it.key(), "not a weapon colour");
        engine::Color rgb;
        if (engine::ValueError e = engine::ConvertValue(it.value(), rgb)) Fail(file, "palette." + it.key() + e.where, e.message);
        table.palette[c] = rgb;
    }

    // Optional: without it both lists stay empty and GenerateArmoury makes no pickup templates.
    if (j.contains("pickup")) {
        const json& p = j["pickup"];
        if (!p.is_object()) Fail(file, "pickup", "expected {\"components\": [...], \"children\": [...]}");
        for (auto it = p.begin(); it != p.end(); ++it) {
            // The one key here that holds numbers rather than a list of objects, so it is checked
            // and stored on its own and skips the tests below.
            if (it.key() == "scale") {
                const json& v = it.value();
                if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
                    Fail(file, "pickup.scale", "expected [x, y, z]");
                table.pickupScale = engine::Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
                continue;
            }
            if (it.key() != "components" && it.key() != "children") Fail(file, "pickup." + it.key(), "unknown key");
            if (!it.value().is_array()) Fail(file, "pickup." + it.key(), "expected an array");
        }
        if (p.contains("components")) table.pickupComponents = p["components"];
        if (p.contains("children")) table.pickupChildren = p["children"];
        // Checked as a recipe would be, so a bad block names this file and not every weapon.
        engine::ParseObjectRecipe({{"name", "pickup"}, {"components", table.pickupComponents}, {"children", table.pickupChildren}},
                          file, "pickup");
    }

    if (!j.contains("weapons") || !j["weapons"].is_array()) Fail(file, "weapons", "expected an array of rows");
    // One row to a kind, because the names of the templates and the mesh derive from the kind
    // alone; a second AK74 row would make a second "AK74", whatever its colour.
    std::set<WeaponName> seen;
    for (std::size_t i = 0; i < j["weapons"].size(); ++i) {
        ArmouryRow row = ParseRow(j["weapons"][i], file, i);
        const std::string where = "weapons[" + std::to_string(i) + "] (" + row.Name() + ")";
        if (!seen.insert(row.weap).second) Fail(file, where + ".Weap", "this kind has a row already");
        if (!table.palette.count(row.color)) Fail(file, where + ".Color", "the palette has no colour '" + std::string(ToString(row.color)) + "'");
        // Moved last, since the checks above still read the row.
        table.rows.push_back(std::move(row));
    }
    return table;
}

// Joins the root and kArmouryTable, so "content" leads to content/weapons/armoury.json; the joined
// path is also what error messages show.
ArmouryTable ReadArmoury(const std::string& contentRoot) {
    // The pickup block names the game's components: checking it needs them known.
    RegisterGameComponents();
    const std::string file = (std::filesystem::path(contentRoot) / kArmouryTable).string();
    return ParseArmoury(engine::ReadJsonFile(file), file);
}

// Ten rows of which two are lasers, with a pickup block, give 8 projectiles, 10 weapons and 10
// pickups: 28 templates, and 10 meshes.
engine::GeneratedContent GenerateArmoury(const ArmouryTable& table) {
    engine::GeneratedContent out;
    for (const ArmouryRow& row : table.rows) {
        if (row.shot.kind != ShotKind::Laser) out.templates.push_back(ProjectileVariant(row));
        out.templates.push_back(WeaponTemplate(row, table));
        // Either list is enough for a pickup, but a block with nothing but a scale makes none.
        if (!table.pickupComponents.empty() || !table.pickupChildren.empty())
            out.templates.push_back(PickupTemplate(row, table));
        out.meshes.push_back({WeaponMeshName(row.weap), engine::MeshRecipeToJson(row.mesh)});
    }
    return out;
}

std::string ProjectileTemplateName(const ArmouryRow& row) {
    switch (row.shot.kind) {
        case ShotKind::Bullet: return row.Name() + "Bullet";
        case ShotKind::Missile: return row.Name() + "Missile";
        case ShotKind::Laser: return "";
    }
    // Reached only by a value outside the enum; without it such a call would run off the end of
    // the function.
    return "";
}

// The weapon, its pickup and the generated mesh all take the name from here, so a change keeps
// them matched.
std::string WeaponMeshName(WeaponName weap) { return std::string("weapon/") + ToString(weap); }
std::string PickupTemplateName(WeaponName weap) { return std::string(ToString(weap)) + "Pickup"; }

// The lambda keeps nothing between calls: each use of the generator parses and checks its table
// afresh.
void RegisterArmoury() {
    engine::TemplateGeneratorRegistry::Register(
        "Armoury", [](const json& table, const std::string& file) { return GenerateArmoury(ParseArmoury(table, file)); });
}
