#include "game/world/CityBlocks.h"

#include <cmath>
#include <string>

#include "engine/core/Random.h"
#include "engine/core/SceneBuilders.h"
#include "game/world/City.h"

namespace city {

using engine::ObjectRecipe;
using engine::Vec3;

namespace {

struct Params {
    std::string name = "City";
    Vec3 center{0};
    int blocksX = 4, blocksZ = 4;
    float blockSize = 40;    // side of a square block, metres
    float streetWidth = 12;  // between neighbouring blocks, metres
    int lotsPerSide = 2;     // each block is lotsPerSide x lotsPerSide lots
    float setback = 1.5f;    // free ground between a lot's edge and its building, metres
    engine::Vec2 height{6, 30};  // building heights, metres, both ends included
    float emptyLots = 0.1f;  // chance that a lot stays an empty yard
    int layer = 0;
    std::vector<engine::Color> colors = {
        {0.62f, 0.6f, 0.56f, 1}, {0.55f, 0.5f, 0.46f, 1}, {0.7f, 0.66f, 0.58f, 1}, {0.48f, 0.5f, 0.53f, 1}};

    void Read(engine::SceneBuilderArgs& a) {
        a.Field("Name", name);
        if (name.empty() || name.find('/') != std::string::npos) a.Fail("Name", "expected a plain object name");
        a.Field("Center", center);
        a.Field("BlocksX", blocksX, 1, 64);
        a.Field("BlocksZ", blocksZ, 1, 64);
        a.Field("BlockSize", blockSize, 4.0f, 1000.0f);
        a.Field("StreetWidth", streetWidth, 0.0f, 200.0f);
        a.Field("LotsPerSide", lotsPerSide, 1, 8);
        a.Field("Setback", setback, 0.0f, 100.0f);
        a.Field("Height", height);
        if (!(height.x >= 1 && height.x <= height.y && height.y <= 1000))
            a.Fail("Height", "expected [lowest, highest] with 1 <= lowest <= highest <= 1000");
        a.Field("EmptyLots", emptyLots, 0.0f, 1.0f);
        a.Field("Layer", layer, 0, 31);
        a.Field("Colors", colors);
        if (colors.empty()) a.Fail("Colors", "expected at least one colour");
        // A building needs ground to stand on: at least a metre each way.
        if (blockSize / static_cast<float>(lotsPerSide) - 2 * setback < 1)
            a.Fail("Setback", "leaves less than a metre of each lot to build on (BlockSize / LotsPerSide - 2 Setback)");
    }
};

// Centimetres are plenty, and short numbers keep the expanded scene readable.
float Cm(float v) { return std::round(v * 100.0f) / 100.0f; }

nlohmann::json ColorJson(const engine::Color& c) { return {c.r, c.g, c.b, c.a}; }

ObjectRecipe Building(const Params& p, engine::Random& rnd, float lotX, float lotZ, float lot, int index) {
    // The footprint fills 60-100% of the buildable lot each way, pushed anywhere in it.
    const float room = lot - 2 * p.setback;
    const float w = room * rnd.Range(0.6f, 1.0f);
    const float d = room * rnd.Range(0.6f, 1.0f);
    const float h = rnd.Range(p.height.x, p.height.y);
    const float x = lotX + p.setback + w / 2 + rnd.Range(0.0f, room - w);
    const float z = lotZ + p.setback + d / 2 + rnd.Range(0.0f, room - d);
    const engine::Color& color = p.colors[rnd.Index(p.colors.size())];

    ObjectRecipe b;
    b.name = "Building_" + std::to_string(index);
    b.layer = p.layer;
    b.position = {Cm(x), Cm(h / 2), Cm(z)};
    b.scale = {Cm(w), Cm(h), Cm(d)};
    b.components.push_back({"BoxCollider", nlohmann::json::object()});
    b.components.push_back({"MeshRenderer", {{"Mesh", "box"}, {"Color", ColorJson(color)}}});
    return b;
}

}  // namespace

std::vector<ObjectRecipe> BuildCityBlocks(engine::SceneBuilderArgs& args) {
    Params p;
    p.Read(args);
    engine::Random rnd(args.Seed());

    ObjectRecipe city;
    city.name = p.name;
    city.layer = p.layer;
    city.position = p.center;
    const float pitch = p.blockSize + p.streetWidth;
    const float lot = p.blockSize / static_cast<float>(p.lotsPerSide);
    // Block centres are symmetric about the root: half a pitch either side of the middle.
    const float firstX = -0.5f * pitch * static_cast<float>(p.blocksX - 1);
    const float firstZ = -0.5f * pitch * static_cast<float>(p.blocksZ - 1);
    for (int bx = 0; bx < p.blocksX; ++bx) {
        for (int bz = 0; bz < p.blocksZ; ++bz) {
            ObjectRecipe block;
            block.name = "Block_" + std::to_string(bx) + "_" + std::to_string(bz);
            block.layer = p.layer;
            block.position = {Cm(firstX + pitch * static_cast<float>(bx)), 0, Cm(firstZ + pitch * static_cast<float>(bz))};
            int index = 0;
            for (int lx = 0; lx < p.lotsPerSide; ++lx)
                for (int lz = 0; lz < p.lotsPerSide; ++lz) {
                    // Drawn for every lot, built or not, so one lot's choice never
                    // shifts the draws of the lots after it.
                    const bool yard = rnd.Value() < p.emptyLots;
                    const float lotX = -p.blockSize / 2 + lot * static_cast<float>(lx);
                    const float lotZ = -p.blockSize / 2 + lot * static_cast<float>(lz);
                    ObjectRecipe b = Building(p, rnd, lotX, lotZ, lot, index);
                    if (yard) continue;
                    block.children.push_back(std::move(b));
                    ++index;
                }
            city.children.push_back(std::move(block));
        }
    }
    return {std::move(city)};
}

void RegisterSceneBuilders() {
    engine::SceneBuilderRegistry::Register(kCityBlocksBuilder, BuildCityBlocks);
    engine::SceneBuilderRegistry::Register(kCityBuilder, BuildCity);
}

}  // namespace city
