// The City scene builder and the battle map built with it: the same seed gives the
// same town; buildings stand on the ground within 4-25 m with roofs and parapets and
// keep out of the streets; every street has cover; the weapon, box and spawn sockets
// and the hand-placed boxes are where a match needs them and inside nothing solid;
// bad layouts fail naming the parameter; the red zone's curve shrinks in waves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <tuple>

#include "engine/core/Content.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "game/core/RedZoneController.h"
#include "game/world/City.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::ObjectRecipe;
using engine::Vec3;
using nlohmann::json;

constexpr float kEps = 0.02f;  // the builder rounds to centimetres

// Starts inside out, with lo far above hi, so the first box or point merged in sets both corners.
// A box nothing was added to overlaps nothing and contains nothing.
struct Box {
    Vec3 lo{1e9f}, hi{-1e9f};
    // The comparisons are strict, so boxes that share a face do not overlap. A margin also
    // forgives shallow contact: with 0.01, spans 0..1 and 0.995..2 pass as apart, because 1 is not
    // greater than 1.005.
    bool Overlaps(const Box& o, float margin = 0) const {
        return lo.x < o.hi.x - margin && hi.x > o.lo.x + margin && lo.y < o.hi.y - margin && hi.y > o.lo.y + margin &&
               lo.z < o.hi.z - margin && hi.z > o.lo.z + margin;
    }
    bool Contains(const Vec3& p, float margin) const {
        return p.x > lo.x + margin && p.x < hi.x - margin && p.y > lo.y + margin && p.y < hi.y - margin &&
               p.z > lo.z + margin && p.z < hi.z - margin;
    }
    void Add(const Box& o) {
        lo = glm::min(lo, o.lo);
        hi = glm::max(hi, o.hi);
    }
};

// A drawn or solid piece of the recipes, in scene space.
struct Piece {
    std::string path;
    Box box;
    bool solid = false;
    std::string texture;
};

bool Has(const ObjectRecipe& o, const char* type) {
    return std::any_of(o.components.begin(), o.components.end(), [&](const auto& c) { return c.type == type; });
}

// A box collider that things bump into (a trigger is walked through).
bool HasSolidBox(const ObjectRecipe& o) {
    // A collider that does not mention IsTrigger counts as solid.
    return std::any_of(o.components.begin(), o.components.end(), [&](const auto& c) {
        return c.type == "BoxCollider" && !c.fields.value("IsTrigger", false);
    });
}

// Accepts a trigger on a component of whatever type, but looks at this object alone and not at its
// children.
bool HasTrigger(const ObjectRecipe& o) {
    return std::any_of(o.components.begin(), o.components.end(),
                       [&](const auto& c) { return c.fields.value("IsTrigger", false); });
}

// Walks a recipe tree, placing every object with a mesh or a collider as the box of
// its unit mesh under its whole chain of transforms.
void Collect(const ObjectRecipe& o, const std::string& parentPath, const glm::mat4& parent, std::vector<Piece>& out,
             std::map<std::string, Vec3>& points) {
    // Names joined by slashes from the root down. Siblings of the same name share a path, and
    // points then keeps the position of the last one walked.
    const std::string path = parentPath.empty() ? o.name : parentPath + "/" + o.name;
    // Read from the right: scale first, then rotation, then the move, then the parent's whole
    // transform. A parent's scale therefore stretches its children's offsets as well as their
    // sizes.
    const glm::mat4 m = parent * glm::translate(glm::mat4(1), o.position) * glm::mat4_cast(engine::QuatFromEuler(o.rotation)) *
                           glm::scale(glm::mat4(1), o.scale);
    // The fourth column is the object's position in the scene. It is stored before the mesh and
    // collider test, so sockets that draw nothing are found too.
    points[path] = Vec3(m[3]);
    if (Has(o, "MeshRenderer") || HasSolidBox(o)) {
        Piece p{path, {}, HasSolidBox(o), ""};
        // The three low bits of i pick the signs of a corner, so i = 5 is (+0.5, -0.5, +0.5). The
        // result is an upright box around the turned corners, which is larger than a rotated
        // piece: a unit cube turned 45 degrees about y measures about 1.41 across x and z.
        for (int i = 0; i < 8; ++i) {
            const Vec3 c{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f};
            const Vec3 w = Vec3(m * engine::Vec4(c, 1));
            p.box.lo = glm::min(p.box.lo, w);
            p.box.hi = glm::max(p.box.hi, w);
        }
        for (const auto& c : o.components)
            if (c.type == "MeshRenderer") p.texture = c.fields.value("Texture", "");
        out.push_back(std::move(p));
    }
    for (const ObjectRecipe& c : o.children) Collect(c, path, m, out, points);
}

// pieces and points hold their own data, but roots points into the vector given to Walk. That
// vector must outlive this struct and must not be resized or reassigned while roots is in use.
struct Built {
    std::vector<Piece> pieces;
    std::map<std::string, Vec3> points;  // every object's position by path
    std::vector<const ObjectRecipe*> roots;
};

Built Walk(const std::vector<ObjectRecipe>& objects) {
    Built b;
    for (const ObjectRecipe& o : objects) {
        Collect(o, "", glm::mat4(1), b.pieces, b.points);
        b.roots.push_back(&o);
    }
    return b;
}

// Gives the first root of that name, or null, which callers have to check.
const ObjectRecipe* Root(const Built& b, const std::string& name) {
    for (const ObjectRecipe* o : b.roots)
        if (o->name == name) return o;
    return nullptr;
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The city's entry exactly as the battle scene file writes it.
json BattleCityEntry() {
    // Reads the raw file because the tests need the parameters themselves, such as Layout, and not
    // the objects built from them. If the file cannot be opened, json::parse throws on the empty
    // input.
    std::ifstream f(testing_support::ContentDir() + "/scenes/VuzoruVaredoRozo.json");
    const json scene = json::parse(f);
    for (const json& o : scene["objects"])
        if (o.value("builder", "") == city::kCityBuilder) return o;
    // The fatal gtest macros return without a value and cannot be used in a function that returns
    // json, so the failure is recorded and an empty object handed back.
    ADD_FAILURE() << "the battle scene has no City builder";
    return json::object();
}

// Returns the top-level objects the entry turns into. The bad-layout cases expect the name
// "town.json" and index 0 in their messages.
std::vector<ObjectRecipe> BuildCity(testing_support::TestWorld& tw, json entry) {
    entry["builder"] = city::kCityBuilder;
    const json scene = {{"scene", "Town"}, {"objects", json::array({entry})}};
    return tw->Content()->ParseScene(scene, "town.json").objects;
}

std::string Dump(const std::vector<ObjectRecipe>& objects) {
    std::string out;
    for (const ObjectRecipe& o : objects) out += engine::RecipeToJson(o).dump();
    return out;
}

}  // namespace

TEST(City, TheSameSeedBuildsTheSameTownAndAnotherSeedAnother) {
    testing_support::TestWorld tw;
    json entry = BattleCityEntry();
    for (int seed : {1, 2024, 987654321}) {
        SCOPED_TRACE(seed);
        entry["seed"] = seed;
        json other = entry;
        other["seed"] = seed + 1;
        // All the builds share one world, so this also requires that an earlier build leaves
        // nothing behind that alters a later one.
        EXPECT_EQ(Dump(BuildCity(tw, entry)), Dump(BuildCity(tw, entry)));
        EXPECT_NE(Dump(BuildCity(tw, entry)), Dump(BuildCity(tw, other)));
    }
}

// The battle map as the scene file makes it.
class BattleCity : public ::testing::Test {
protected:
    // The order matters: objects is copied, its templates are resolved, and only then is it
    // walked, because built.roots points into it. A fatal failure in here keeps the test body from
    // running.
    void SetUp() override {
        entry = BattleCityEntry();
        // The second arguments apply when the scene entry leaves a parameter out. They have to
        // agree with the builder's own defaults, or the checks measure a different town from the
        // one that was built.
        block = entry.value("BlockSize", 30.0f);
        street = entry.value("StreetWidth", 8.0f);
        pavement = entry.value("Pavement", 2.0f);
        // The length of the first row gives the columns; the builder rejects layouts whose rows
        // differ in length, so it stands for the others.
        cols = static_cast<int>(entry["Layout"][0].get<std::string>().size());
        rows = static_cast<int>(entry["Layout"].size());
        recipe = tw->Content()->LoadScene("VuzoruVaredoRozo");
        ASSERT_NE(recipe, nullptr);
        // Copies of a template (the spawn sockets, the hand-placed boxes) are walked as
        // that template, at their own pose.
        objects = recipe->objects;
        for (ObjectRecipe& o : objects) Resolve(o);
        built = Walk(objects);
    }
    // Replaces a copy by its template's recipe, keeping only the name and the pose parts the copy
    // sets itself; whatever else the copy holds is dropped. An unknown template leaves the object
    // as it is. The children are visited after the replacement, so copies nested in a template are
    // resolved too, which ends only if templates do not contain themselves.
    void Resolve(ObjectRecipe& o) {
        if (!o.templateName.empty())
            if (const auto* t = tw->Content()->FindTemplate(o.templateName)) {
                ObjectRecipe copy = t->recipe;
                if (o.hasName) copy.name = o.name;
                if (o.hasPosition) copy.position = o.position;
                if (o.hasRotation) copy.rotation = o.rotation;
                if (o.hasScale) copy.scale = o.scale;
                // Has to come last, since the lines above still read the copy's own values from o.
                o = std::move(copy);
            }
        for (ObjectRecipe& c : o.children) Resolve(c);
    }
    float Pitch() const { return block + street; }
    // There is one street more than there are blocks, because the ring adds one on both sides.
    // Four columns of 30 m with 8 m streets give (120 + 40) / 2 = 80.
    float HalfWidth() const { return 0.5f * (static_cast<float>(cols) * block + static_cast<float>(cols + 1) * street); }
    float HalfDepth() const { return 0.5f * (static_cast<float>(rows) * block + static_cast<float>(rows + 1) * street); }
    // Street centre lines, the ring round the town included.
    std::vector<float> LinesX() const {
        std::vector<float> v;
        // With four columns and a pitch of 38 the lines lie at -76, -38, 0, 38 and 76. The
        // outermost is half a street inside the edge at 80.
        for (int k = 0; k <= cols; ++k) v.push_back((static_cast<float>(k) - 0.5f * static_cast<float>(cols)) * Pitch());
        return v;
    }
    std::vector<float> LinesZ() const {
        std::vector<float> v;
        for (int k = 0; k <= rows; ++k) v.push_back((static_cast<float>(k) - 0.5f * static_cast<float>(rows)) * Pitch());
        return v;
    }
    // The pointers refer to elements of built.pieces, so they can be compared for identity. Ground
    // is left out because sockets and boxes rest on it, and touching it must not count as being
    // inside something.
    std::vector<const Piece*> Solids() const {
        std::vector<const Piece*> v;
        for (const Piece& p : built.pieces)
            if (p.solid && p.path != "Ground") v.push_back(&p);
        return v;
    }
    // Scene positions of a root's direct children, with their name prefix checked on the way. A
    // missing root gives an empty list, which the callers' minimum counts turn into a failure.
    std::vector<Vec3> Children(const std::string& root, const std::string& prefix) const {
        std::vector<Vec3> v;
        const ObjectRecipe* r = Root(built, root);
        if (!r) return v;
        for (const ObjectRecipe& c : r->children) {
            EXPECT_TRUE(StartsWith(c.name, prefix)) << root << "/" << c.name;
            v.push_back(built.points.at(root + "/" + c.name));
        }
        return v;
    }

    testing_support::TestWorld tw;
    json entry;
    float block = 0, street = 0, pavement = 0;
    int cols = 0, rows = 0;
    std::shared_ptr<const engine::SceneRecipe> recipe;
    std::vector<ObjectRecipe> objects;  // the scene's roots, template copies resolved
    Built built;
};

TEST_F(BattleCity, IsAboutOneHundredSixtyMetresAcrossOnGroundTheZoneCovers) {
    EXPECT_NEAR(2 * HalfWidth(), 158.6f, 10);
    EXPECT_NEAR(2 * HalfDepth(), 158.6f, 10);
    Box town;
    for (const Piece& p : built.pieces)
        if (StartsWith(p.path, "City/")) town.Add(p.box);
    EXPECT_GE(town.lo.x, -HalfWidth() - kEps);
    EXPECT_LE(town.hi.x, HalfWidth() + kEps);
    EXPECT_GE(town.lo.z, -HalfDepth() - kEps);
    EXPECT_LE(town.hi.z, HalfDepth() + kEps);
    EXPECT_GE(town.lo.y, -kEps) << "nothing below the ground";

    const auto ground = std::find_if(built.pieces.begin(), built.pieces.end(), [](const Piece& p) { return p.path == "Ground"; });
    ASSERT_NE(ground, built.pieces.end());
    EXPECT_TRUE(ground->solid);
    EXPECT_NEAR(ground->box.hi.y, 0, kEps);
    // The upper sides are negated so that all four can share one comparison: a side at x = 250
    // becomes -250, and the ground must reach at least 200 m each way.
    for (float edge : {ground->box.lo.x, ground->box.lo.z, -ground->box.hi.x, -ground->box.hi.z})
        EXPECT_LE(edge, -200) << "the zone shows at radius 200";
}

TEST_F(BattleCity, BuildingsStandOnTheGroundWithinFourToTwentyFiveMetresUnderRoofsAndParapets) {
    std::map<std::string, Box> buildings;
    std::map<std::string, std::set<std::string>> parts;
    std::map<std::string, std::map<std::string, Box>> byPart;
    for (const Piece& p : built.pieces) {
        const auto at = p.path.find("/Building_");
        if (at == std::string::npos) continue;
        // The search starts one past the match to skip the slash that opens "/Building_". A path
        // like City/A/Building_1/Parapet_2 splits into the building City/A/Building_1 and the part
        // Parapet_2, whose kind is Parapet. The building object itself must not be drawn or solid,
        // as its path has no part after it and the substr below would throw.
        const std::string building = p.path.substr(0, p.path.find('/', at + 1));
        const std::string part = p.path.substr(building.size() + 1);
        buildings[building].Add(p.box);
        const std::string kind = part.substr(0, part.find('_'));
        parts[building].insert(kind);
        // Pieces of one kind are merged, so the parapets on the several sides of a roof are
        // measured as one box.
        byPart[building][kind].Add(p.box);
        if (kind == "Body") {
            EXPECT_EQ(p.texture, "facade") << p.path;
        } else if (kind == "Roof") {
            EXPECT_EQ(p.texture, "roof") << p.path;
        }
        EXPECT_TRUE(p.solid) << p.path;
    }
    ASSERT_GE(buildings.size(), 25u);
    int arcades = 0;
    for (const auto& [name, box] : buildings) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(box.lo.y, 0, kEps) << "on the ground";
        EXPECT_GE(box.hi.y, 4 - kEps);
        EXPECT_LE(box.hi.y, 25 + kEps);
        for (const char* kind : {"Body", "Roof", "Parapet"}) EXPECT_TRUE(parts[name].count(kind)) << kind;
        // Indexing creates an inside-out box for a kind the building lacks. Its huge coordinates
        // make the comparisons below fail instead of crashing the test.
        const Box& body = byPart[name]["Body"];
        const Box& roof = byPart[name]["Roof"];
        const Box& parapets = byPart[name]["Parapet"];
        EXPECT_NEAR(roof.lo.y, body.hi.y, kEps) << "the roof lies on the walls";
        EXPECT_GT(parapets.hi.y, roof.hi.y + 0.5f) << "parapets stand over the roof";
        EXPECT_NEAR(parapets.lo.x, body.lo.x, kEps);
        EXPECT_NEAR(parapets.hi.z, body.hi.z, kEps);
        // An arcade's body starts above head height, so its pillars are what brings the whole
        // building's box down to 0 in the check above. Other bodies must reach the ground
        // themselves.
        if (parts[name].count("Pillar")) {
            ++arcades;
            EXPECT_GE(body.lo.y, 3) << "an open ground floor tall enough to walk through";
            EXPECT_NEAR(byPart[name]["Pillar"].hi.y, body.lo.y, kEps) << "pillars carry the body";
        } else {
            EXPECT_NEAR(body.lo.y, 0, kEps);
        }
    }
    EXPECT_GE(arcades, 2) << "some buildings to walk through";
}

TEST_F(BattleCity, StreetsAreEightToTwelveMetresWithPavementsClearOfBuildingsAndEachHasCover) {
    EXPECT_GE(street, 8);
    EXPECT_LE(street + 2 * pavement, 12);
    // Corridors kerb to kerb plus both pavements, along each line, the whole town long.
    std::vector<Box> corridors;
    // A street of 8 m with pavements of 2 m gives 6 m on either side of the centre line. A wall
    // flush with the pavement's outer edge passes, since touching is no overlap.
    const float half = street / 2 + pavement;
    // The corridors are 100 m high so that upper parts of a building may not hang over the street
    // either.
    for (float x : LinesX()) corridors.push_back({{x - half, 0, -HalfDepth()}, {x + half, 100, HalfDepth()}});
    for (float z : LinesZ()) corridors.push_back({{-HalfWidth(), 0, z - half}, {HalfWidth(), 100, z + half}});
    for (const Piece& p : built.pieces) {
        if (p.path.find("/Building_") == std::string::npos) continue;
        for (const Box& c : corridors) EXPECT_FALSE(p.box.Overlaps(c)) << p.path << " stands in a street";
    }

    // Each road segment between two crossings has something solid on it to hide behind.
    int segments = 0;
    for (const Piece& road : built.pieces) {
        if (!StartsWith(road.path, "City/Roads/Road_")) continue;
        ++segments;
        // Stretches the road's flat box up to 3 m, making a volume that cover has to reach into.
        // Pieces whose top is higher than 6 m do not count as cover.
        Box above = road.box;
        above.hi.y = 3;
        const bool covered = std::any_of(built.pieces.begin(), built.pieces.end(), [&](const Piece& p) {
            return p.solid && StartsWith(p.path, "City/Cover/") && p.box.hi.y <= 6 && p.box.Overlaps(above);
        });
        EXPECT_TRUE(covered) << road.path << " has no cover";
    }
    // Every one of the rows + 1 lines has a segment per column, and the same holds the other way
    // round. A 4 x 4 town has 4 * 5 + 4 * 5 = 40. A renamed road would show up here instead of
    // silently skipping the loop.
    EXPECT_EQ(segments, cols * (rows + 1) + rows * (cols + 1));
}

TEST_F(BattleCity, SocketsAndHandPlacedBoxesAreWhereAMatchNeedsThemAndInsideNothing) {
    const auto solids = Solids();
    // Returns the path of the solid around the point, so a failure names it. The point is raised 5
    // cm because a socket at y = 0 under a crate standing on the ground lies on the crate's bottom
    // face and would otherwise pass as outside.
    auto inside = [&](const Vec3& p) -> std::string {
        for (const Piece* s : solids)
            if (s->box.Contains(p + Vec3(0, 0.05f, 0), 0.01f)) return s->path;
        return "";
    };
    struct Case {
        const char* root;
        const char* prefix;
        std::size_t min, max;
    };
    const Case cases[] = {{"WeaponSockets", "WeaponSocket_", 100, 140}, {"BoxSockets", "BoxSocket_", 40, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        const auto points = Children(c.root, c.prefix);
        EXPECT_GE(points.size(), c.min);
        EXPECT_LE(points.size(), c.max);
        int onRoofs = 0;
        for (const Vec3& p : points) {
            EXPECT_EQ(inside(p), "") << p.x << " " << p.y << " " << p.z;
            EXPECT_LE(std::abs(p.x), HalfWidth());
            EXPECT_LE(std::abs(p.z), HalfDepth());
            EXPECT_GE(p.y, 0);
            // Sockets higher than 3 m are taken to be on roofs and the rest on the streets.
            if (p.y > 3) ++onRoofs;
        }
        if (std::string(c.root) == "WeaponSockets") {
            EXPECT_GE(onRoofs, 20) << "weapons on roofs";
            EXPECT_GE(static_cast<int>(points.size()) - onRoofs, 50) << "weapons on the streets";
        }
    }

    // The hand-placed boxes, copies of the loot and healing box templates: drawn, with
    // a trigger to walk into, resting on the street, their solid parts inside nothing else.
    for (const auto& [root, prefix, count, look] : {std::tuple{"Drops", "LootBox_", 12u, "LootBox"},
                                                    std::tuple{"Healings", "HealingBox_", 8u, "HealingBox"}}) {
        SCOPED_TRACE(root);
        const ObjectRecipe* r = Root(built, root);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->children.size(), count);
        // Looks in the untouched recipe, because resolving replaced the copies in objects by their
        // templates' recipes and with them the reference checked here.
        const auto written = std::find_if(recipe->objects.begin(), recipe->objects.end(),
                                          [&](const ObjectRecipe& o) { return o.name == root; });
        ASSERT_NE(written, recipe->objects.end());
        for (const ObjectRecipe& copy : written->children) EXPECT_EQ(copy.templateName, look) << copy.name;
        for (const ObjectRecipe& b : r->children) {
            EXPECT_TRUE(StartsWith(b.name, prefix)) << b.name;
            EXPECT_TRUE(HasTrigger(b)) << b.name << " has no trigger volume";
            const std::string path = std::string(root) + "/" + b.name;
            // The pieces of this one box, its own and its descendants'. The slash in the prefix
            // keeps LootBox_1 from also claiming the pieces of LootBox_10.
            std::vector<const Piece*> mine;
            for (const Piece& p : built.pieces)
                if (p.path == path || StartsWith(p.path, path + "/")) mine.push_back(&p);
            ASSERT_FALSE(mine.empty()) << b.name << " draws nothing";
            float lowest = 1e9f;
            for (const Piece* p : mine) lowest = std::min(lowest, p->box.lo.y);
            EXPECT_LE(std::abs(lowest), 0.1f) << b.name << " rests on the street";
            for (const Piece* m : mine) {
                if (!m->solid) continue;
                for (const Piece* s : solids)
                    if (std::find(mine.begin(), mine.end(), s) == mine.end()) {
                        EXPECT_FALSE(m->box.Overlaps(s->box, 0.01f)) << m->path << " in " << s->path;
                    }
            }
        }
    }
}

TEST_F(BattleCity, SpawnSocketsAreThirtyFiveToSixtyMetresUpOverTheTownSomeOverRoofs) {
    const auto spawns = Children("SpawnSockets", "Spawn");
    EXPECT_GE(spawns.size(), 72u);
    std::vector<Box> roofs;
    // Only the piece named exactly Roof is taken, so the list holds roof slabs and no parapets.
    for (const Piece& p : built.pieces)
        if (p.path.find("/Building_") != std::string::npos && p.path.ends_with("/Roof")) roofs.push_back(p.box);
    int overRoofs = 0;
    for (const Vec3& s : spawns) {
        EXPECT_GE(s.y, 35);
        EXPECT_LE(s.y, 60);
        EXPECT_LE(std::abs(s.x), HalfWidth());
        EXPECT_LE(std::abs(s.z), HalfDepth());
        // Adds 1 when the socket lies within a roof's outline and above its top.
        overRoofs += std::any_of(roofs.begin(), roofs.end(), [&](const Box& r) {
            return s.x > r.lo.x && s.x < r.hi.x && s.z > r.lo.z && s.z < r.hi.z && s.y > r.hi.y;
        });
    }
    EXPECT_GE(overRoofs, 10);
    // The same as asking for at least 10 sockets that are over no roof.
    EXPECT_LE(overRoofs, static_cast<int>(spawns.size()) - 10) << "and some over the streets";
}

// Loaded into a world, the town is real: the builder's roots and the hand-placed
// sockets are there under the names the game looks them up by.
TEST(City, TheBattleSceneLoadsWithItsSockets) {
    engine::LogCapture quiet;
    testing_support::TestWorld tw({.withPhysics = true});
    tw->LoadSceneNow("Startup");
    ASSERT_TRUE(tw->LoadSceneNow("VuzoruVaredoRozo"));
    tw.Frame();
    // The same lower bounds as in the recipe tests, counted this time on the live objects' direct
    // children.
    for (const auto& [root, atLeast] : {std::pair{"WeaponSockets", 100u}, std::pair{"BoxSockets", 40u},
                                        std::pair{"SpawnSockets", 72u}, std::pair{"Drops", 12u}, std::pair{"Healings", 8u}}) {
        engine::SceneObject* o = tw->Find(root);
        ASSERT_NE(o, nullptr) << root;
        EXPECT_GE(o->GetTransform().ChildCount(), atLeast) << root;
    }
    EXPECT_NE(tw->Find("City/Roads"), nullptr);
}

struct BadTown {
    const char* name;
    json params;
    const char* mention;
};

class BadTowns : public ::testing::TestWithParam<BadTown> {};

TEST_P(BadTowns, FailTheSceneNamingTheParameter) {
    const BadTown& c = GetParam();
    testing_support::TestWorld tw;
    json params = c.params;
    params["seed"] = 1;
    try {
        BuildCity(tw, params);
        ADD_FAILURE() << "accepted";
    } catch (const engine::ContentError& e) {
        const std::string what = e.what();
        // Searches the whole message, so other text may come before the file name.
        EXPECT_NE(what.find(std::string("town.json: objects[0] (City)") + c.mention), std::string::npos) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTowns,
    ::testing::Values(BadTown{"UnknownLetter", {{"Layout", {"DDX"}}}, ".Layout: unknown block letter 'X'"},
                      BadTown{"RaggedRows", {{"Layout", {"DD", "D"}}}, ".Layout: every row must be as long"},
                      BadTown{"NoRows", {{"Layout", json::array()}}, ".Layout: expected at least one row"},
                      BadTown{"BlocksTooSmall", {{"BlockSize", 16}, {"Pavement", 3}, {"Setback", 1}},
                              ".BlockSize: leaves less than 4 m"},
                      BadTown{"NarrowStreet", {{"StreetWidth", 2}}, ".StreetWidth: must be 4..40"}),
    [](const auto& info) { return std::string(info.param.name); });

// The zone as the battle scene sets it: shown at 200 after 20 s, then waves of
// shrinking with pauses between, down to 5 m a little after five minutes.
TEST(City, TheBattleZoneShrinksInWavesToFiveMetresAroundMinuteFive) {
    std::ifstream f(testing_support::ContentDir() + "/scenes/VuzoruVaredoRozo.json");
    const json scene = json::parse(f);
    json zone;
    for (const json& o : scene["objects"])
        if (o.value("name", "") == "RedZone") zone = o;
    // zone stays null if no object has that name, and the scene below would then hold nothing to
    // test.
    ASSERT_FALSE(zone.is_null());
    engine::LogCapture quiet;
    testing_support::TestWorld tw;
    tw->LoadSceneNow("Startup");
    // A scene with the zone alone leaves the town out of the many frames stepped below.
    tw.AddScene(json{{"scene", "ZoneOnly"}, {"objects", json::array({zone})}}.dump());
    ASSERT_TRUE(tw->LoadSceneNow("ZoneOnly"));
    tw.Frame();
    RedZoneController* z = RedZoneController::Instance();
    ASSERT_NE(z, nullptr);
    // Steps frames until the game clock reaches the given time, then reads the radius. The clock
    // only runs forward, so times must be asked for in rising order; an earlier one would return
    // the present radius.
    auto at = [&](double seconds) {
        while (tw->GetClock().gameTime < seconds) tw.Frame();
        return z->CurrentRadius;
    };
    // Radius at a time, with a tolerance for the 0.2 s steps; between waves it holds.
    struct Mark {
        double time;
        float radius, tolerance;
    };
    // Pairs with the same radius check the pauses: 125 at 50 and 89 s, 80 at 150 and 179 s, 44 at
    // 240 and 259 s.
    const Mark marks[] = {{19, 1000, 0},  {21, 197.5f, 1.5f}, {50, 125, 1.5f}, {89, 125, 1.5f}, {150, 80, 2},
                          {179, 80, 2},  {240, 44, 2.5f},    {259, 44, 2.5f}};
    for (const Mark& m : marks) EXPECT_NEAR(at(m.time), m.radius, m.tolerance) << "at " << m.time << " s";
    // Together with the next line this places the moment the radius reaches 5 m between 300 and
    // 330 s.
    EXPECT_GT(at(300), 5);
    EXPECT_LE(at(330), 5);
    EXPECT_EQ(z->DamagePerSec, 10);
}
