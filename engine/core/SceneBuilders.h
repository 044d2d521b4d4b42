// Scene builders: named C++ functions that a scene file invokes to make many objects
// from a few parameters, instead of listing them one by one:
//
//   { "builder": "CityBlocks", "seed": 1234, "Blocks": [4, 3], "StreetWidth": 12 }
//
// The entry is replaced, in its place in the scene's object list, by the recipes the
// builder returns. Builders run while the scene file is parsed, on the loading worker
// thread: a builder must be pure (no World, no services, no shared state) and make
// the same recipes from the same parameters and seed. Its recipes are checked like a
// file's (component types, numbers), and go into the scene's content hash.
// The engine holds the mechanism; the game registers its builders at start-up, next
// to its component types.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ContentValues.h"
#include "engine/core/FieldInfo.h"
#include "engine/core/Recipe.h"

namespace engine {

// A builder's parameters: the entry's capitalised keys, read with the same checks as
// component fields. A bad value throws ContentError naming the file, the entry and the
// parameter (the scene then fails to load); so does a key no Field call asked for.
class SceneBuilderArgs {
public:
    // `entry`: the scene file's builder object; `where`: "file: objects[3] (Name)".
    SceneBuilderArgs(const nlohmann::json& entry, std::uint64_t seed, std::string where);
    // Schema mode: each Field records its parameter in `schema` and keeps the default.
    explicit SceneBuilderArgs(std::vector<FieldInfo>* schema);

    // The entry's "seed", else the scene's.
    std::uint64_t Seed() const { return _seed; }

    // Absent: `out` keeps its default and false is returned.
    template <class T>
    bool Field(const char* name, T& out);
    // A number within [min, max], both ends included.
    template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
    bool Field(const char* name, T& out, T min, T max);

    // Throws ContentError naming the parameter.
    [[noreturn]] void Fail(const std::string& field, const std::string& message) const;
    // Throws for a key that no Field call asked for (spelling mistakes).
    void RejectUnknown() const;

private:
    template <class T>
    static void Convert(const nlohmann::json& j, T& out, const std::string& field, const SceneBuilderArgs& self);
    template <class T>
    static void Describe(const T& v, FieldInfo& f);

    const nlohmann::json* _entry = nullptr;
    std::uint64_t _seed = 0;
    std::string _where;
    std::vector<std::string> _asked;
    std::vector<FieldInfo>* _schema = nullptr;
};

using SceneBuilder = std::function<std::vector<ObjectRecipe>(SceneBuilderArgs&)>;

// Builders by name. Registration happens at start-up, before any scene is parsed;
// look-ups then only read, from any thread.
class SceneBuilderRegistry {
public:
    static void Register(const std::string& name, SceneBuilder builder);
    static const SceneBuilder* Find(std::string_view name);
    static std::vector<std::string> Names();  // sorted

private:
    static std::map<std::string, SceneBuilder, std::less<>>& Map();
};

// A seed: an integer of zero or more (JSON text makes those unsigned, code signed).
bool IsWholeNumber(const nlohmann::json& j);

// Runs the builder entry `entry` of a scene: parameters read, recipes made and
// checked. Throws ContentError naming `file` and `path` (an unknown builder, a bad
// parameter, a recipe that would not parse from a file).
std::vector<ObjectRecipe> RunSceneBuilder(const nlohmann::json& entry, std::uint64_t sceneSeed, bool sceneHasSeed,
                                          const std::string& file, const std::string& path);

// ---------------------------------------------------------------- templates

namespace builder_detail {
template <class T>
std::string NumberText(T v) {
    if constexpr (std::is_floating_point_v<T>) return FloatJson(static_cast<float>(v)).dump();
    else return std::to_string(v);
}
}  // namespace builder_detail

template <class T>
void SceneBuilderArgs::Convert(const nlohmann::json& j, T& out, const std::string& field,
                               const SceneBuilderArgs& self) {
    if constexpr (kIsVector<T>) {
        if (!j.is_array()) self.Fail(field, "expected an array");
        T values;
        for (std::size_t i = 0; i < j.size(); ++i) {
            typename T::value_type v{};
            Convert(j[i], v, field + "[" + std::to_string(i) + "]", self);
            values.push_back(std::move(v));
        }
        out = std::move(values);
    } else {
        T v = out;
        if (ValueError e = ConvertValue(j, v)) self.Fail(field + e.where, e.message);
        out = std::move(v);
    }
}

template <class T>
void SceneBuilderArgs::Describe(const T& v, FieldInfo& f) {
    if constexpr (kIsVector<T>) {
        FieldInfo element;
        Describe(typename T::value_type{}, element);
        f.type = "array of " + element.type;
        f.defaultValue = nlohmann::json::array();
        for (const auto& e : v) {
            FieldInfo one;
            Describe(e, one);
            f.defaultValue.push_back(one.defaultValue);
        }
    } else {
        DescribeValue(v, f);
    }
}

template <class T>
bool SceneBuilderArgs::Field(const char* name, T& out) {
    if (_schema) {
        FieldInfo f;
        f.name = name;
        Describe(out, f);
        _schema->push_back(std::move(f));
        return false;
    }
    _asked.emplace_back(name);
    auto it = _entry->find(name);
    if (it == _entry->end()) return false;
    Convert(*it, out, name, *this);
    return true;
}

template <class T, class>
bool SceneBuilderArgs::Field(const char* name, T& out, T min, T max) {
    if (_schema) {
        const std::size_t at = _schema->size();
        Field(name, out);
        (*_schema)[at].type += " in " + builder_detail::NumberText(min) + ".." + builder_detail::NumberText(max);
        return false;
    }
    T v = out;
    if (!Field(name, v)) return false;
    if (!(v >= min && v <= max))
        Fail(name, "must be " + builder_detail::NumberText(min) + ".." + builder_detail::NumberText(max));
    out = v;
    return true;
}

}  // namespace engine
