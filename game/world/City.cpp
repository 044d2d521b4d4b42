#include "game/world/City.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/SceneBuilders.h"

namespace city {

using engine::Color;
using engine::ObjectRecipe;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kStorey = 3.5f;         // metres a floor, ground floors included
constexpr float kRoofSlab = 0.12f;      // the roof's covering over the walls
constexpr float kParapet = 0.9f;        // height of the low wall round a roof
constexpr float kParapetThick = 0.3f;
constexpr float kHut = 2.4f;            // stair heads on some roofs
constexpr float kPavementHeight = 0.12f;
constexpr float kRoadTop = 0.06f;
// The loot crate's body (content/templates/items.json, "LootBox"): what a box socket
// keeps free of navigation mesh.
constexpr float kCrateWidth = 1.0f, kCrateHeight = 0.6f, kCrateDepth = 0.7f;

// A district's look and build. Storeys keep every building, hut included, within
// 4-25 m: one storey with its parapet is 4.4 m, six with a hut 23.5 m.
struct District {
    char key;
    int minStoreys, maxStoreys;
    float arcadeChance;  // of a building that is big enough standing on pillars
    std::array<Color, 4> walls;
    Color roof;
};

const District kDistricts[] = {
    {'D', 3, 6, 0.35f,
     {{{0.74f, 0.76f, 0.8f, 1}, {0.6f, 0.65f, 0.72f, 1}, {0.82f, 0.79f, 0.74f, 1}, {0.55f, 0.6f, 0.66f, 1}}},
     {0.3f, 0.31f, 0.34f, 1}},
    {'O', 1, 3, 0.3f,
     {{{0.88f, 0.72f, 0.52f, 1}, {0.84f, 0.6f, 0.45f, 1}, {0.92f, 0.84f, 0.64f, 1}, {0.76f, 0.52f, 0.4f, 1}}},
     {0.5f, 0.32f, 0.26f, 1}},
    {'R', 2, 4, 0.15f,
     {{{0.76f, 0.86f, 0.78f, 1}, {0.92f, 0.8f, 0.82f, 1}, {0.8f, 0.84f, 0.94f, 1}, {0.94f, 0.9f, 0.76f, 1}}},
     {0.36f, 0.38f, 0.35f, 1}},
};

const District* FindDistrict(char key) {
    for (const District& d : kDistricts)
        if (d.key == key) return &d;
    return nullptr;
}

struct Params {
    std::string name = "City";
    Vec3 center{0};
    std::vector<std::string> layout = {"OORR", "ODSR", "PDDR", "OOSR"};
    float blockSize = 30;   // side of a block, its pavement included, metres
    float streetWidth = 8;  // kerb to kerb, metres
    float pavement = 2;     // round every block, metres
    // Between a lot's edge and its building, metres: the alley between two buildings is
    // twice this, and two walkers must pass each other in it (at 1 m they met head-on
    // in a lane one wide and stood there for good).
    float setback = 1.75f;
    float emptyLots = 0.08f;
    int layer = 0;

    void Read(engine::SceneBuilderArgs& a) {
        a.Field("Name", name);
        if (name.empty() || name.find('/') != std::string::npos) a.Fail("Name", "expected a plain object name");
        a.Field("Center", center);
        a.Field("Layout", layout);
        if (layout.empty() || layout[0].empty()) a.Fail("Layout", "expected at least one row of block letters");
        for (const std::string& row : layout) {
            if (row.size() != layout[0].size()) a.Fail("Layout", "every row must be as long as the first");
            for (char c : row)
                if (c != 'S' && c != 'P' && !FindDistrict(c))
                    a.Fail("Layout", std::string("unknown block letter '") + c + "' (D, O, R, S or P)");
        }
        a.Field("BlockSize", blockSize, 16.0f, 200.0f);
        a.Field("StreetWidth", streetWidth, 4.0f, 40.0f);
        a.Field("Pavement", pavement, 0.0f, 10.0f);
        a.Field("Setback", setback, 0.0f, 10.0f);
        a.Field("EmptyLots", emptyLots, 0.0f, 1.0f);
        a.Field("Layer", layer, 0, 31);
        // A quarter lot must still hold a building 4 m across.
        if ((blockSize / 2 - pavement) - 2 * setback < 4)
            a.Fail("BlockSize", "leaves less than 4 m to build on in a quarter block (BlockSize / 2 - Pavement - 2 Setback)");
    }
};

// Centimetres are plenty, and short numbers keep the expanded scene readable.
float Cm(float v) { return std::round(v * 100.0f) / 100.0f; }
Vec3 Cm(const Vec3& v) { return {Cm(v.x), Cm(v.y), Cm(v.z)}; }
Color Shade(const Color& c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }

struct Look {
    Color color{1, 1, 1, 1};
    const char* texture = "";
    Vec2 tiling{1, 1};
    bool shadows = true;
    const char* mesh = "box";
};

// A drawn piece: a unit mesh scaled to `size`, centred at `pos`; `solid` adds its collider.
ObjectRecipe Piece(std::string name, const Vec3& pos, const Vec3& size, const Look& look, bool solid,
                   float rotationY = 0) {
    ObjectRecipe o;
    o.name = std::move(name);
    o.position = Cm(pos);
    o.scale = Cm(size);
    o.rotation = {0, rotationY, 0};
    if (solid) o.components.push_back({"BoxCollider", nlohmann::json::object()});
    nlohmann::json mr = {{"Mesh", look.mesh}, {"Color", {Cm(look.color.r), Cm(look.color.g), Cm(look.color.b), 1}}};
    if (*look.texture) {
        mr["Texture"] = look.texture;
        mr["TextureScale"] = {Cm(look.tiling.x), Cm(look.tiling.y)};
    }
    if (!look.shadows) mr["CastShadows"] = false;
    o.components.push_back({"MeshRenderer", std::move(mr)});
    return o;
}

ObjectRecipe Group(std::string name, const Vec3& pos, float rotationY = 0) {
    ObjectRecipe o;
    o.name = std::move(name);
    o.position = Cm(pos);
    o.rotation = {0, rotationY, 0};
    return o;
}

class CityMaker {
public:
    CityMaker(const Params& p, std::uint64_t seed) : _p(p), _rnd(seed) {}

    std::vector<ObjectRecipe> Make();

private:
    float BlockX(int bx) const { return (static_cast<float>(bx) - 0.5f * static_cast<float>(Cols() - 1)) * Pitch(); }
    float BlockZ(int bz) const { return (static_cast<float>(bz) - 0.5f * static_cast<float>(Rows() - 1)) * Pitch(); }
    float LineX(int k) const { return (static_cast<float>(k) - 0.5f * static_cast<float>(Cols())) * Pitch(); }
    float LineZ(int k) const { return (static_cast<float>(k) - 0.5f * static_cast<float>(Rows())) * Pitch(); }
    int Cols() const { return static_cast<int>(_p.layout[0].size()); }
    int Rows() const { return static_cast<int>(_p.layout.size()); }
    float Pitch() const { return _p.blockSize + _p.streetWidth; }

    void Roads(ObjectRecipe& roads);
    void Crossings(ObjectRecipe& roads, const Vec3& centre, bool alongZ);
    void StreetSegment(const Vec3& centre, bool alongZ, bool blockBelow, bool blockAbove);
    ObjectRecipe BuiltBlock(ObjectRecipe block, const District& d, const Vec3& at);
    ObjectRecipe Building(const District& d, const Vec3& blockAt, float cx, float cz, float w, float dep, int index);
    ObjectRecipe Square(ObjectRecipe block, const Vec3& at);
    ObjectRecipe Park(ObjectRecipe block, const Vec3& at);
    void Yard(ObjectRecipe& block, const Vec3& at, float cx, float cz);

    // Props, city-local (under "Cover") or block-local.
    ObjectRecipe Pavement() const {
        return Piece("Pavement", {0, kPavementHeight / 2, 0}, {_p.blockSize, kPavementHeight, _p.blockSize},
                     {{0.68f, 0.67f, 0.64f, 1}, "pavement", {_p.blockSize / 1.5f, _p.blockSize / 1.5f}, false}, false);
    }
    ObjectRecipe Car(const Vec3& pos, float rotationY);
    ObjectRecipe Crates(std::string name, const Vec3& pos, float rotationY);
    ObjectRecipe Tree(std::string name, const Vec3& pos);
    std::string Next(const char* kind) { return std::string(kind) + "_" + std::to_string(_props++); }

    const Params& _p;
    engine::Random _rnd;
    ObjectRecipe _cover;
    std::vector<Vec3> _weapons, _boxes;  // city-local, on the surface they stand on
    int _props = 0;
    int _crossings = 0;
};

std::vector<ObjectRecipe> CityMaker::Make() {
    ObjectRecipe city = Group(_p.name, _p.center);
    city.layer = _p.layer;
    _cover = Group("Cover", Vec3(0));
    // Blocks before roads, and in a block its buildings before its pavement, so that
    // within a batch the tall things come first and hide the ground behind them.
    ObjectRecipe roads = Group("Roads", Vec3(0));
    Roads(roads);
    for (int bz = 0; bz < Rows(); ++bz)
        for (int bx = 0; bx < Cols(); ++bx) {
            const char key = _p.layout[static_cast<std::size_t>(bz)][static_cast<std::size_t>(bx)];
            const Vec3 at{BlockX(bx), 0, BlockZ(bz)};
            ObjectRecipe block = Group("Block_" + std::to_string(bx) + "_" + std::to_string(bz), at);
            if (key == 'S') city.children.push_back(Square(std::move(block), at));
            else if (key == 'P') city.children.push_back(Park(std::move(block), at));
            else city.children.push_back(BuiltBlock(std::move(block), *FindDistrict(key), at));
        }
    city.children.push_back(std::move(_cover));
    city.children.push_back(std::move(roads));

    auto sockets = [](const char* root, const char* each, const std::vector<Vec3>& at, const Vec3& center) {
        ObjectRecipe r = Group(root, center);
        for (std::size_t i = 0; i < at.size(); ++i) r.children.push_back(Group(each + std::to_string(i), at[i]));
        return r;
    };
    std::vector<ObjectRecipe> out;
    out.push_back(std::move(city));
    out.push_back(sockets("WeaponSockets", "WeaponSocket_", _weapons, _p.center));
    ObjectRecipe boxes = sockets("BoxSockets", "BoxSocket_", _boxes, _p.center);
    // A crate may stand at any box socket: the mesh is built round each one with the
    // town, not cut again when the match puts crates there (a socket left empty is a
    // spot the bots step round).
    for (ObjectRecipe& socket : boxes.children)
        socket.components.push_back({"NavMeshObstacle", {{"Center", {0, kCrateHeight / 2, 0}},
                                                         {"Size", {kCrateWidth, kCrateHeight, kCrateDepth}}}});
    out.push_back(std::move(boxes));
    for (ObjectRecipe& o : out) o.layer = _p.layer;
    return out;
}

void CityMaker::Roads(ObjectRecipe& roads) {
    // Junctions between the segments: plain asphalt. (One slab under the whole town
    // would be simpler, but it draws every ground pixel twice.)
    int n = 0;
    for (int kx = 0; kx <= Cols(); ++kx)
        for (int kz = 0; kz <= Rows(); ++kz)
            roads.children.push_back(Piece("Junction_" + std::to_string(n++), {LineX(kx), kRoadTop - 0.01f, LineZ(kz)},
                                           {_p.streetWidth, 0.02f, _p.streetWidth},
                                           {{0.24f, 0.25f, 0.27f, 1}, "noise", {1, 1}, false}, false));
    n = 0;
    const Look road{{1, 1, 1, 1}, "road", {_p.blockSize / 6, 1}, false};
    // Segments between crossings, their markings running along their length.
    for (int k = 0; k <= Rows(); ++k)
        for (int bx = 0; bx < Cols(); ++bx) {
            const Vec3 c{BlockX(bx), kRoadTop - 0.01f, LineZ(k)};
            roads.children.push_back(Piece("Road_" + std::to_string(n++), c, {_p.blockSize, 0.02f, _p.streetWidth}, road, false));
            Crossings(roads, c, false);
            StreetSegment(c, false, k > 0, k < Rows());
        }
    for (int k = 0; k <= Cols(); ++k)
        for (int bz = 0; bz < Rows(); ++bz) {
            const Vec3 c{LineX(k), kRoadTop - 0.01f, BlockZ(bz)};
            roads.children.push_back(
                Piece("Road_" + std::to_string(n++), c, {_p.blockSize, 0.02f, _p.streetWidth}, road, false, 90));
            Crossings(roads, c, true);
            StreetSegment(c, true, k > 0, k < Cols());
        }
}

// A zebra crossing at each end of a road segment, just short of the junction.
void CityMaker::Crossings(ObjectRecipe& roads, const Vec3& centre, bool alongZ) {
    const Look zebra{{1, 1, 1, 1}, "crossing", {1, 1}, false};
    for (float end : {-1.0f, 1.0f}) {
        const float along = end * (_p.blockSize / 2 - 1.8f);
        const Vec3 at = alongZ ? centre + Vec3{0, 0.01f, along} : centre + Vec3{along, 0.01f, 0};
        roads.children.push_back(Piece("Crossing_" + std::to_string(_crossings++), at, {2.6f, 0.02f, _p.streetWidth - 0.6f},
                                       zebra, false, alongZ ? 90.0f : 0.0f));
    }
}

// One street between two crossings: four slots along it, two with cover, one with a
// weapon, the last a box or another weapon; a tree on each pavement between slots.
// Round the outside of the town only the inner side (`blockBelow`: the side of lower
// x or z) has a block and so a pavement.
void CityMaker::StreetSegment(const Vec3& centre, bool alongZ, bool blockBelow, bool blockAbove) {
    const float rot = alongZ ? 90.0f : 0.0f;
    auto at = [&](float along, float across, float y) {
        return alongZ ? Vec3{centre.x + across, y, centre.z + along} : Vec3{centre.x + along, y, centre.z + across};
    };
    const float lane = _p.streetWidth / 4;           // a lane's centre from the middle
    const float kerb = _p.streetWidth / 2;
    const float walk = kerb + _p.pavement / 2;       // the pavement's middle
    const float slot = _p.blockSize / 4;
    std::array<int, 4> roles = {0, 0, 1, 2};         // cover, cover, weapon, box or weapon
    for (std::size_t i = roles.size() - 1; i > 0; --i) std::swap(roles[i], roles[_rnd.Index(i + 1)]);
    for (int s = 0; s < 4; ++s) {
        const float along = (static_cast<float>(s) - 1.5f) * slot;
        float side = _rnd.Value() < 0.5f ? -1.0f : 1.0f;
        const int role = roles[static_cast<std::size_t>(s)];
        if (role == 0) {
            const float kind = _rnd.Value();
            if (kind < 0.45f) {
                _cover.children.push_back(Car(at(along, side * lane, 0), rot + (side < 0 ? 180.0f : 0.0f)));
            } else if (kind < 0.65f) {
                const bool across = _rnd.Value() < 0.5f;
                _cover.children.push_back(Piece(Next("Barrier"), at(along, side * _rnd.Range(0.0f, lane), 0.45f),
                                                {2.4f, 0.9f, 0.5f}, {{0.86f, 0.86f, 0.82f, 1}, "noise"}, true,
                                                rot + (across ? 90.0f : 0.0f)));
            } else if (kind < 0.85f) {
                _cover.children.push_back(Crates(Next("Crates"), at(along, side * _rnd.Range(lane * 0.5f, lane), 0), rot));
            } else {
                _cover.children.push_back(Piece(Next("LowWall"), at(along, side * lane, 0.5f), {3.5f, 1.0f, 0.45f},
                                                {{0.62f, 0.38f, 0.3f, 1}, "noise"}, true, rot));
            }
        } else {
            // On the road, or now and then on a pavement.
            if (!(side < 0 ? blockBelow : blockAbove)) side = -side;
            const float across = _rnd.Value() < 0.3f ? side * walk : _rnd.Range(-lane, lane);
            const bool weapon = role == 1 || _rnd.Value() < 0.45f;
            (weapon ? _weapons : _boxes).push_back(Cm(at(along, across, across == side * walk ? kPavementHeight : kRoadTop)));
        }
    }
    for (float side : {-1.0f, 1.0f}) {
        if (!(side < 0 ? blockBelow : blockAbove)) continue;
        const float along = (_rnd.Value() < 0.5f ? -1.0f : 1.0f) * slot;
        _cover.children.push_back(Tree(Next("Tree"), at(along, side * walk, kPavementHeight)));
    }
}

ObjectRecipe CityMaker::BuiltBlock(ObjectRecipe block, const District& d, const Vec3& at) {
    const float half = _p.blockSize / 2;
    // Lots as rectangles [x0, x1] x [z0, z1] of the block's inside: one whole, two
    // halves either way, four quarters, or a half and two quarters.
    const float in = half - _p.pavement;
    struct Lot {
        float x0, z0, x1, z1;
    };
    std::vector<Lot> lots;
    // Quarters are the most common, so a block holds three buildings on average.
    switch (_rnd.Index(8)) {
        case 0: lots = {{-in, -in, in, in}}; break;
        case 1: lots = {{-in, -in, 0, in}, {0, -in, in, in}}; break;
        case 2: lots = {{-in, -in, in, 0}, {-in, 0, in, in}}; break;
        case 3:
        case 4: lots = {{-in, -in, 0, in}, {0, -in, in, 0}, {0, 0, in, in}}; break;
        default: lots = {{-in, -in, 0, 0}, {0, -in, in, 0}, {-in, 0, 0, in}, {0, 0, in, in}}; break;
    }
    int index = 0;
    for (const Lot& l : lots) {
        const float cx = (l.x0 + l.x1) / 2, cz = (l.z0 + l.z1) / 2;
        if (_rnd.Value() < _p.emptyLots) {
            Yard(block, at, cx, cz);
            continue;
        }
        const float w = (l.x1 - l.x0) - 2 * _p.setback, dep = (l.z1 - l.z0) - 2 * _p.setback;
        block.children.push_back(Building(d, at, cx, cz, w, dep, index++));
    }
    block.children.push_back(Pavement());
    return block;
}

ObjectRecipe CityMaker::Building(const District& d, const Vec3& blockAt, float cx, float cz, float w, float dep,
                                 int index) {
    const int storeys = _rnd.Range(d.minStoreys, d.maxStoreys);
    const bool arcade = storeys >= 2 && std::min(w, dep) >= 8 && _rnd.Value() < d.arcadeChance;
    const bool hut = std::min(w, dep) >= 7 && _rnd.Value() < 0.5f;
    const Color wall = d.walls[_rnd.Index(d.walls.size())];
    const float top = kStorey * static_cast<float>(storeys);
    const float bottom = arcade ? kStorey : 0.0f;
    const float bays = std::max(1.0f, std::round((w + dep) / 2 / 3.2f));

    ObjectRecipe b = Group("Building_" + std::to_string(index), {cx, 0, cz});
    // The facade texture's first axis runs up a wall: one repeat a storey, the other a bay.
    b.children.push_back(Piece("Body", {0, (bottom + top) / 2, 0}, {w, top - bottom, dep},
                               {wall, "facade", {static_cast<float>(storeys) - bottom / kStorey, bays}}, true));
    b.children.push_back(Piece("Roof", {0, top + kRoofSlab / 2, 0}, {w - 0.04f, kRoofSlab, dep - 0.04f},
                               {d.roof, "roof", {w / 2, dep / 2}}, true));
    const Look trim{Shade(wall, 0.82f), "noise"};
    const float py = top + kParapet / 2, t = kParapetThick;
    b.children.push_back(Piece("Parapet_0", {0, py, -(dep - t) / 2}, {w, kParapet, t}, trim, true));
    b.children.push_back(Piece("Parapet_1", {0, py, (dep - t) / 2}, {w, kParapet, t}, trim, true));
    b.children.push_back(Piece("Parapet_2", {-(w - t) / 2, py, 0}, {t, kParapet, dep - 2 * t}, trim, true));
    b.children.push_back(Piece("Parapet_3", {(w - t) / 2, py, 0}, {t, kParapet, dep - 2 * t}, trim, true));
    float socketX = 0;
    if (hut) {
        b.children.push_back(Piece("Hut", {-w / 4, top + kRoofSlab + kHut / 2, 0}, {2.6f, kHut, 2.6f}, {wall, "noise"}, true));
        socketX = w / 4;
    }
    // A weapon on every roof, two on the big ones, clear of the hut and the parapets.
    if (w * dep >= 200) {
        const float z = _rnd.Range(dep / 8, dep / 4);
        for (float side : {-1.0f, 1.0f}) _weapons.push_back(Cm(blockAt + Vec3{cx + socketX, top + kRoofSlab, cz + side * z}));
    } else {
        _weapons.push_back(Cm(blockAt + Vec3{cx + socketX, top + kRoofSlab, cz + _rnd.Range(-dep / 4, dep / 4)}));
    }
    if (arcade) {
        // Pillars round the open ground floor, about 4 m apart, the corners included.
        int n = 0;
        const Look pillar{Shade(wall, 0.9f), "noise"};
        const int alongX = std::max(2, static_cast<int>(std::round(w / 4)) + 1);
        const int alongZ = std::max(2, static_cast<int>(std::round(dep / 4)) + 1);
        const float ex = w / 2 - 0.3f, ez = dep / 2 - 0.3f;
        for (int i = 0; i < alongX; ++i) {
            const float x = -ex + 2 * ex * static_cast<float>(i) / static_cast<float>(alongX - 1);
            for (float z : {-ez, ez})
                b.children.push_back(Piece("Pillar_" + std::to_string(n++), {x, kStorey / 2, z}, {0.6f, kStorey, 0.6f}, pillar, true));
        }
        for (int i = 1; i + 1 < alongZ; ++i) {
            const float z = -ez + 2 * ez * static_cast<float>(i) / static_cast<float>(alongZ - 1);
            for (float x : {-ex, ex})
                b.children.push_back(Piece("Pillar_" + std::to_string(n++), {x, kStorey / 2, z}, {0.6f, kStorey, 0.6f}, pillar, true));
        }
        // Something worth walking in for.
        _weapons.push_back(Cm(blockAt + Vec3{cx, kPavementHeight, cz}));
    }
    return b;
}

// A lot left open: a stack of crates and a low wall to hide behind, a box to find.
void CityMaker::Yard(ObjectRecipe& block, const Vec3& at, float cx, float cz) {
    block.children.push_back(Crates(Next("Crates"), {cx - 2, kPavementHeight, cz}, _rnd.Range(0.0f, 90.0f)));
    block.children.push_back(Piece(Next("LowWall"), {cx + 2, kPavementHeight + 0.5f, cz}, {0.45f, 1.0f, 3.5f},
                                   {{0.62f, 0.38f, 0.3f, 1}, "noise"}, true));
    _boxes.push_back(Cm(at + Vec3{cx, kPavementHeight, cz + 3}));
}

ObjectRecipe CityMaker::Square(ObjectRecipe block, const Vec3& at) {
    const float in = _p.blockSize / 2 - _p.pavement;
    block.children.push_back(Piece("Plaza", {0, kPavementHeight + 0.01f, 0}, {2 * in, 0.02f, 2 * in},
                                   {{0.86f, 0.8f, 0.7f, 1}, "checker", {in / 1.5f, in / 1.5f}, false}, false));
    const float y = kPavementHeight;
    const Look stone{{0.78f, 0.76f, 0.72f, 1}, "noise", {1, 1}, true, "cylinder"};
    block.children.push_back(Piece("Basin", {0, y + 0.4f, 0}, {6, 0.8f, 6}, stone, true));
    block.children.push_back(Piece("Water", {0, y + 0.72f, 0}, {5.4f, 0.1f, 5.4f},
                                   {{0.3f, 0.55f, 0.75f, 1}, "", {1, 1}, false, "cylinder"}, false));
    block.children.push_back(Piece("Spout", {0, y + 1.2f, 0}, {0.9f, 2.4f, 0.9f}, stone, true));
    const float k = in * 0.55f;
    int n = 0;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            // Low walls across the diagonals and planted corners: cover around the open middle.
            block.children.push_back(Piece("LowWall_" + std::to_string(n), {sx * k, y + 0.5f, sz * k}, {3.5f, 1.0f, 0.45f},
                                           {{0.7f, 0.66f, 0.6f, 1}, "noise"}, true, sx * sz * 45));
            block.children.push_back(Piece("Planter_" + std::to_string(n), {sx * (in - 2), y + 0.3f, sz * (in - 2)},
                                           {2, 0.6f, 2}, {{0.55f, 0.5f, 0.45f, 1}, "noise"}, true));
            block.children.push_back(Tree("Tree_" + std::to_string(n), {sx * (in - 2), y + 0.6f, sz * (in - 2)}));
            ++n;
        }
    for (int i = 0; i < 4; ++i) {
        const float a = static_cast<float>(i) * 1.5707963f;
        const Vec3 dir{std::cos(a), 0, std::sin(a)};
        block.children.push_back(Crates("Crates_" + std::to_string(i), dir * (in - 2.5f) + Vec3{0, y, 0}, _rnd.Range(0.0f, 90.0f)));
        _weapons.push_back(Cm(at + dir * 4.5f + Vec3{0, y, 0}));
        _boxes.push_back(Cm(at + dir * (k + 0.5f) + Vec3{0, y, 0}));
        // Beside each crate stack, off the line from the middle.
        const Vec3 sideways{-dir.z, 0, dir.x};
        _boxes.push_back(Cm(at + dir * (in - 2.5f) + sideways * 3.0f + Vec3{0, y, 0}));
    }
    block.children.push_back(Pavement());
    return block;
}

ObjectRecipe CityMaker::Park(ObjectRecipe block, const Vec3& at) {
    const float in = _p.blockSize / 2 - _p.pavement;
    const float y = kPavementHeight + 0.04f;
    block.children.push_back(Piece("Lawn", {0, y - 0.02f, 0}, {2 * in, 0.04f, 2 * in},
                                   {{0.4f, 0.6f, 0.32f, 1}, "noise", {in / 2, in / 2}, false}, false));
    const Look path{{0.8f, 0.74f, 0.6f, 1}, "noise", {8, 1}, false};
    block.children.push_back(Piece("PathX", {0, y + 0.01f, 0}, {2 * in, 0.02f, 2.4f}, path, false));
    block.children.push_back(Piece("PathZ", {0, y + 0.01f, 0}, {2 * in, 0.02f, 2.4f}, path, false, 90));
    // Each quarter is a 3 x 3 grid of cells off the paths, dealt out to trees, a
    // hedge, a weapon and two boxes, so nothing stands in anything else.
    const float from = 1.6f, cell = (in - from) / 3;
    int trees = 0, hedges = 0;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            std::array<int, 9> cells{};
            for (int i = 0; i < 9; ++i) cells[static_cast<std::size_t>(i)] = i;
            for (std::size_t i = cells.size() - 1; i > 0; --i) std::swap(cells[i], cells[_rnd.Index(i + 1)]);
            for (int j = 0; j < 7; ++j) {
                const int c = cells[static_cast<std::size_t>(j)];
                const float jx = _rnd.Range(-0.2f, 0.2f) * cell, jz = _rnd.Range(-0.2f, 0.2f) * cell;
                const Vec3 p{sx * (from + cell * (static_cast<float>(c % 3) + 0.5f)) + jx, y,
                             sz * (from + cell * (static_cast<float>(c / 3) + 0.5f)) + jz};
                if (j < 3) block.children.push_back(Tree("Tree_" + std::to_string(trees++), p));
                else if (j == 3)
                    block.children.push_back(Piece("Hedge_" + std::to_string(hedges++), p + Vec3{0, 0.55f, 0},
                                                   {cell * 0.9f, 1.1f, 0.9f}, {{0.2f, 0.42f, 0.2f, 1}, "noise"}, true,
                                                   _rnd.Value() < 0.5f ? 0.0f : 90.0f));
                else if (j == 4) _weapons.push_back(Cm(at + p));
                else _boxes.push_back(Cm(at + p));
            }
        }
    block.children.push_back(Pavement());
    return block;
}

ObjectRecipe CityMaker::Car(const Vec3& pos, float rotationY) {
    static const Color paints[] = {{0.75f, 0.12f, 0.1f, 1}, {0.15f, 0.3f, 0.65f, 1}, {0.9f, 0.9f, 0.88f, 1},
                                   {0.95f, 0.75f, 0.15f, 1}, {0.2f, 0.22f, 0.24f, 1}, {0.3f, 0.55f, 0.35f, 1}};
    ObjectRecipe car = Group(Next("Car"), pos, rotationY);
    car.children.push_back(Piece("Body", {0, 0.65f, 0}, {4.2f, 0.9f, 1.8f}, {paints[_rnd.Index(6)]}, true));
    car.children.push_back(Piece("Cabin", {-0.2f, 1.4f, 0}, {2.3f, 0.6f, 1.6f}, {{0.18f, 0.22f, 0.27f, 1}}, true));
    return car;
}

ObjectRecipe CityMaker::Crates(std::string name, const Vec3& pos, float rotationY) {
    ObjectRecipe g = Group(std::move(name), pos, rotationY);
    const int n = _rnd.Range(1, 3);
    const Look wood{{0.74f, 0.56f, 0.34f, 1}, "crate"};
    const Vec3 spots[] = {{0, 0.55f, 0}, {1.15f, 0.55f, 0}, {0.57f, 1.65f, 0}};
    for (int i = 0; i < n; ++i) g.children.push_back(Piece("Crate_" + std::to_string(i), spots[i], Vec3(1.1f), wood, true));
    return g;
}

ObjectRecipe CityMaker::Tree(std::string name, const Vec3& pos) {
    static const Color leaves[] = {{0.3f, 0.55f, 0.25f, 1}, {0.38f, 0.6f, 0.22f, 1}, {0.25f, 0.48f, 0.3f, 1}};
    ObjectRecipe t = Group(std::move(name), pos);
    const float s = _rnd.Range(0.85f, 1.15f);
    t.children.push_back(Piece("Trunk", {0, 1.5f * s, 0}, {0.4f, 3 * s, 0.4f}, {{0.42f, 0.3f, 0.2f, 1}, "", {1, 1}, true, "cylinder"}, true));
    t.children.push_back(Piece("Crown", {0, 3.9f * s, 0}, Vec3{3.2f, 2.8f, 3.2f} * s,
                               {leaves[_rnd.Index(3)], "noise", {2, 2}, true, "sphere"}, false));
    return t;
}

}  // namespace

std::vector<ObjectRecipe> BuildCity(engine::SceneBuilderArgs& args) {
    Params p;
    p.Read(args);
    return CityMaker(p, args.Seed()).Make();
}

}  // namespace city
