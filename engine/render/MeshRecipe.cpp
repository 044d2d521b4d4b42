/*
 * Turns JSON arrays of parts into checked mesh recipes and back, and gives each tone its shade and
 * its place in the tone texture. Parsing walks the parts in order and throws ContentError at the
 * first field it cannot use, so a caller gets a whole recipe or none. FindContentMesh is the
 * lookup that turns that exception into a log line and false. The name tables serve parsing,
 * writing and the public name lists alike, so what is written back uses the words the parser
 * takes.
 */
#include "engine/render/MeshRecipe.h"

#include <algorithm>
#include <array>

#include "engine/core/ContentLibrary.h"
#include "engine/core/ContentValues.h"
#include "engine/core/Log.h"
#include "engine/core/Recipe.h"

namespace engine {

using nlohmann::json;

namespace {
// A name's index is its enum value: Named casts the index to the enum and MeshRecipeToJson indexes
// back with it. "wedge" at index 2 is MeshShape::Wedge, so this table and kTones must keep the
// order of their enums.
constexpr std::array<std::string_view, 4> kShapes = {"box", "tube", "wedge", "ball"};
constexpr std::array<std::string_view, 3> kTones = {"paint", "metal", "dark"};
// A key missing here is refused as unknown before its value is read, so a new part field needs an
// entry here as well as a Read.
constexpr std::array<std::string_view, 6> kKeys = {"Shape", "Position", "Size", "Rotation", "Tone", "Taper"};
constexpr std::size_t kMaxParts = 256;
constexpr float kMaxSize = 10;

[[noreturn]] void Fail(const std::string& file, const std::string& path, const std::string& message) {
    throw ContentError(file + ": " + path + ": " + message);
}

// An absent key leaves `out` alone, which is how the defaults in MeshPart survive a short JSON
// part.
template <class T>
void Read(const json& part, const char* key, T& out, const std::string& file, const std::string& at) {
    auto it = part.find(key);
    if (it == part.end()) return;
    if (ValueError e = ConvertValue(*it, out)) Fail(file, at + "." + key + e.where, e.message);
}

// An absent key gives `fallback`; a present one must be a string that matches a name exactly, case
// included.
template <class E, std::size_t N>
E Named(const json& part, const char* key, const std::array<std::string_view, N>& names, E fallback,
        const std::string& file, const std::string& at) {
    auto it = part.find(key);
    if (it == part.end()) return fallback;
    std::string list;
    for (std::string_view n : names) list += (list.empty() ? "" : ", ") + std::string(n);
    // Tested before get<std::string>(), which would throw the JSON library's own exception,
    // without the file and path.
    if (!it->is_string()) Fail(file, at + "." + key, "expected one of " + list);
    const std::string name = it->get<std::string>();
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<E>(i);
    Fail(file, at + "." + key, "unknown '" + name + "'; expected one of " + list);
}
}  // namespace

MeshRecipe ParseMeshRecipe(const json& j, const std::string& file, const std::string& path) {
    if (!j.is_array() || j.empty()) Fail(file, path, "expected an array of parts");
    if (j.size() > kMaxParts) Fail(file, path, "more than " + std::to_string(kMaxParts) + " parts");
    MeshRecipe recipe;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& p = j[i];
        const std::string at = path + "[" + std::to_string(i) + "]";
        if (!p.is_object()) Fail(file, at, "expected an object");
        for (auto it = p.begin(); it != p.end(); ++it)
            if (std::find(kKeys.begin(), kKeys.end(), it.key()) == kKeys.end()) Fail(file, at + "." + it.key(), "unknown key");
        // Shape is the one required key, so the Box fallback below is not reached.
        if (!p.contains("Shape")) Fail(file, at + ".Shape", "missing");
        MeshPart part;
        part.shape = Named(p, "Shape", kShapes, MeshShape::Box, file, at);
        part.tone = Named(p, "Tone", kTones, MeshTone::Paint, file, at);
        Read(p, "Position", part.position, file, at);
        Read(p, "Size", part.size, file, at);
        Read(p, "Rotation", part.rotation, file, at);
        Read(p, "Taper", part.taper, file, at);
        // Written as a negated "in range" test so that NaN, which fails every comparison, is
        // refused too. The Taper check below does the same.
        for (int a = 0; a < 3; ++a)
            if (!(part.size[a] > 0 && part.size[a] <= kMaxSize))
                Fail(file, at + ".Size[" + std::to_string(a) + "]", "must be above 0 and at most 10 metres");
        if (!(part.taper >= 0 && part.taper <= 4)) Fail(file, at + ".Taper", "must be 0..4");
        recipe.parts.push_back(part);
    }
    return recipe;
}

json MeshRecipeToJson(const MeshRecipe& recipe) {
    json out = json::array();
    auto vec = [](const Vec3& v) { return json::array({FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)}); };
    for (const MeshPart& p : recipe.parts) {
        json j = {{"Shape", kShapes[static_cast<std::size_t>(p.shape)]},
                  {"Position", vec(p.position)},
                  {"Size", vec(p.size)},
                  {"Tone", kTones[static_cast<std::size_t>(p.tone)]}};
        // Rotation and Taper are left out at their defaults, 0 and 1; the parser fills in the same
        // values, so the round trip holds.
        if (p.rotation != Vec3(0)) j["Rotation"] = vec(p.rotation);
        if (p.taper != 1) j["Taper"] = FloatJson(p.taper);
        out.push_back(std::move(j));
    }
    return out;
}

// `out` is assigned only after the whole parse succeeds, so on false it keeps what it held. The
// mesh name serves as the path in error messages.
bool FindContentMesh(const ContentLibrary& content, std::string_view name, MeshRecipe& out) {
    const ContentLibrary::Mesh* mesh = content.FindMesh(name);
    if (!mesh) return false;
    try {
        out = ParseMeshRecipe(mesh->recipe, mesh->file, std::string(name));
        return true;
    } catch (const ContentError& e) {
        Log::Error(e.what());
        return false;
    }
}

std::span<const std::string_view> MeshShapeNames() { return kShapes; }
std::span<const std::string_view> MeshToneNames() { return kTones; }

float ToneShade(MeshTone tone) {
    switch (tone) {
        case MeshTone::Paint: return 1.0f;
        case MeshTone::Metal: return 0.45f;
        case MeshTone::Dark: return 0.24f;
    }
    return 1.0f;
}

// With three tones the band centres are 0.5/3, 1.5/3 and 2.5/3, about 0.17, 0.5 and 0.83. The
// centre is the point furthest from the neighbouring bands, so filtering is least likely to mix
// tones.
float ToneU(MeshTone tone) { return (static_cast<float>(tone) + 0.5f) / static_cast<float>(kTones.size()); }

}  // namespace engine
