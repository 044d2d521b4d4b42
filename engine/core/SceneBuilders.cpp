/*
 * Turns a scene file's builder entry into object recipes. Builders sit in one process-wide map by
 * name; RunSceneBuilder looks one up, settles the seed, and hands it a SceneBuilderArgs that notes
 * each parameter asked for. Those notes are complete only once the builder returns, so the check
 * for unknown keys follows the call. Failures surface as ContentError.
 */
#include "engine/core/SceneBuilders.h"

#include <algorithm>

namespace engine {

using nlohmann::json;

// Keeps a pointer to `entry`, not a copy, so the JSON must outlive these arguments.
SceneBuilderArgs::SceneBuilderArgs(const json& entry, std::uint64_t seed, std::string where)
    : _entry(&entry), _seed(seed), _where(std::move(where)) {}

SceneBuilderArgs::SceneBuilderArgs(std::vector<FieldInfo>* schema) : _schema(schema) {}

void SceneBuilderArgs::Fail(const std::string& field, const std::string& message) const {
    throw ContentError(_where + "." + field + ": " + message);
}

void SceneBuilderArgs::RejectUnknown() const {
    // Schema mode has no entry to check.
    if (!_entry) return;
    for (auto it = _entry->begin(); it != _entry->end(); ++it) {
        if (it.key() == "builder" || it.key() == "seed") continue;
        if (std::find(_asked.begin(), _asked.end(), it.key()) == _asked.end()) Fail(it.key(), "unknown parameter");
    }
}

std::map<std::string, SceneBuilder, std::less<>>& SceneBuilderRegistry::Map() {
    // Built on first call, so registering during static initialisation works too; std::less<> lets
    // Find search by string_view without making a string.
    static std::map<std::string, SceneBuilder, std::less<>> map;
    return map;
}

void SceneBuilderRegistry::Register(const std::string& name, SceneBuilder builder) {
    // A name registered twice keeps the later builder.
    Map()[name] = std::move(builder);
}

const SceneBuilder* SceneBuilderRegistry::Find(std::string_view name) {
    auto& m = Map();
    auto it = m.find(name);
    return it == m.end() ? nullptr : &it->second;
}

std::vector<std::string> SceneBuilderRegistry::Names() {
    std::vector<std::string> out;
    for (const auto& [name, b] : Map()) out.push_back(name);
    return out;
}

bool IsWholeNumber(const json& j) {
    // Unsigned is tested first: a value above the int64 range would turn negative in the signed
    // read. 3.0 is a float and is refused.
    return j.is_number_unsigned() || (j.is_number_integer() && j.get<std::int64_t>() >= 0);
}

std::vector<ObjectRecipe> RunSceneBuilder(const json& entry, std::uint64_t sceneSeed, bool sceneHasSeed,
                                          const std::string& file, const std::string& path) {
    // The caller must have checked that "builder" exists: a const json cannot add a missing key.
    const json& name = entry["builder"];
    if (!name.is_string()) throw ContentError(file + ": " + path + ".builder: expected a builder's name");
    const std::string builderName = name.get<std::string>();
    const SceneBuilder* builder = SceneBuilderRegistry::Find(builderName);
    if (!builder) throw ContentError(file + ": " + path + ".builder: unknown scene builder '" + builderName + "'");
    const std::string where = file + ": " + path + " (" + builderName + ")";
    // The entry's own seed wins over the scene's; a scene seed of 0 counts when sceneHasSeed is
    // set.
    std::uint64_t seed = sceneSeed;
    if (entry.contains("seed")) {
        if (!IsWholeNumber(entry["seed"]))
            throw ContentError(where + ".seed: expected a whole number of zero or more");
        seed = entry["seed"].get<std::uint64_t>();
    } else if (!sceneHasSeed) {
        throw ContentError(where + ".seed: missing (here or in the scene's \"seed\")");
    }
    SceneBuilderArgs args(entry, seed, where);
    std::vector<ObjectRecipe> made = (*builder)(args);
    args.RejectUnknown();
    // What a builder makes must be what a file could have said: the same checks, by
    // parsing its recipes back.
    for (ObjectRecipe& r : made) {
        const std::string here = path + " (" + builderName + ")/" + r.name;
        r = ParseObjectRecipe(RecipeToJson(r), file, here);
    }
    return made;
}

}  // namespace engine
