// Content: templates and scene recipes read from JSON under content/, the registry
// of component types that recipes may name, and the reader through which components
// take their field values.
//
// A recipe object:
//   { "name": "Bot", "tag": "Enemy", "layer": 8, "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//     "components": [ { "type": "CharacterParameters", "BaseHealth": 100 } ],
//     "children": [ ... ] }
// or a copy of a template with pose overrides: { "template": "Ground", "position": ... }.
// Template files hold { "templates": [ object, ... ] }; scene files
// { "scene": "Name", "objects": [ object, ... ] }.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Curve.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class SceneObject;
class Component;
class Transform;
class World;

// A content file that cannot be used; the message names the file and the field.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ComponentRecipe {
    std::string type;
    nlohmann::json fields;  // everything but "type"
};

struct ObjectRecipe {
    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{0};
    Vec3 rotation{0};  // Euler degrees
    Vec3 scale{1};
    std::string templateName;  // non-empty: a copy of that template
    bool hasName = false, hasTag = false, hasLayer = false, hasActive = false;
    bool hasPosition = false, hasRotation = false, hasScale = false;
    std::vector<ComponentRecipe> components;
    std::vector<ObjectRecipe> children;
};

struct SceneRecipe {
    std::string name;
    std::string file;
    std::vector<ObjectRecipe> objects;
};

// Names a template; the field type for "a template object" in components.
struct TemplateRef {
    std::string name;
    bool Empty() const { return name.empty(); }
};

// Parses recipes; throws ContentError naming `file` and the JSON path.
ObjectRecipe ParseObjectRecipe(const nlohmann::json& j, const std::string& file,
                               const std::string& path);
SceneRecipe ParseSceneRecipe(const nlohmann::json& j, const std::string& file);
nlohmann::json ReadJsonFile(const std::string& file);  // throws ContentError

// Templates (all loaded at start-up) and scenes (parsed on demand, thread-safe).
class ContentLibrary {
public:
    explicit ContentLibrary(std::string root) : _root(std::move(root)) {}

    // Reads every templates/*.json. Throws ContentError on the first bad file.
    void LoadTemplates();
    // Adds or replaces a template (tests, tools).
    void AddTemplate(std::string name, ObjectRecipe recipe, std::string file);
    struct Template {
        ObjectRecipe recipe;
        std::string file;
    };
    const Template* FindTemplate(std::string_view name) const;
    std::vector<std::string> TemplateNames() const;

    // Parses scenes/<name>.json, or returns a scene added in code. Thread-safe.
    std::shared_ptr<const SceneRecipe> LoadScene(const std::string& name) const;
    void AddScene(SceneRecipe recipe);
    std::vector<std::string> SceneNames() const;
    const std::string& Root() const { return _root; }

    // Values that are not object recipes: content/<relative path> as JSON.
    nlohmann::json ReadData(const std::string& relativePath) const;

private:
    std::string _root;
    std::map<std::string, Template, std::less<>> _templates;
    mutable std::mutex _sceneLock;
    std::map<std::string, std::shared_ptr<const SceneRecipe>> _addedScenes;
};

// What a recipe's component type names: a factory that adds it to an object.
class ComponentRegistry {
public:
    using Factory = std::function<Component*(SceneObject&)>;
    template <class T>
    static void Register(const std::string& typeName);
    static const Factory* Find(std::string_view typeName);
    static bool Known(std::string_view typeName) { return Find(typeName) != nullptr; }

private:
    static std::map<std::string, Factory, std::less<>>& Map();
};

// Field access for Component::Read. Absent fields keep their defaults; a field of
// the wrong kind, an unknown field or a dangling reference is logged as an error
// naming the file, object and field, and skipped.
class FieldReader {
public:
    // `lookupRoot`: where reference paths start (the template copy's root, or null
    // for scene roots looked up by their first path segment).
    FieldReader(const nlohmann::json& fields, SceneObject& self, Transform* lookupRoot,
                const std::vector<SceneObject*>* sceneRoots, std::string where);

    template <class T>
    bool Field(const char* name, T& out);
    // Logs fields that no Field call asked for (spelling mistakes in content).
    void ReportUnknown() const;

    SceneObject& Self() const { return _self; }
    void Error(const std::string& field, const std::string& message) const;
    bool HadError() const { return _errors > 0; }

    // Reference resolution: "" or "." is the lookup root; "A/B" a path below it, or
    // below the scene root named A.
    SceneObject* ResolvePath(const std::string& path) const;

    // Value conversions; each returns false (after logging) on a bad value.
    bool Read(const nlohmann::json& j, const std::string& f, bool& out);
    bool Read(const nlohmann::json& j, const std::string& f, int& out);
    bool Read(const nlohmann::json& j, const std::string& f, float& out);
    bool Read(const nlohmann::json& j, const std::string& f, std::string& out);
    bool Read(const nlohmann::json& j, const std::string& f, Vec2& out);
    bool Read(const nlohmann::json& j, const std::string& f, Vec3& out);
    bool Read(const nlohmann::json& j, const std::string& f, Color& out);
    bool Read(const nlohmann::json& j, const std::string& f, Curve& out);
    bool Read(const nlohmann::json& j, const std::string& f, ObjectRef& out);
    bool Read(const nlohmann::json& j, const std::string& f, TemplateRef& out);
    template <class C, class = std::enable_if_t<std::is_base_of_v<Component, C>>>
    bool Read(const nlohmann::json& j, const std::string& f, Handle<C>& out);
    template <class T>
    bool Read(const nlohmann::json& j, const std::string& f, std::vector<T>& out);
    // Plain records with a `void Read(FieldReader&)` member read from a JSON object.
    template <class R, class = decltype(std::declval<R&>().Read(std::declval<FieldReader&>()))>
    bool Read(const nlohmann::json& j, const std::string& f, R& out);
    // Enums with an `bool ParseEnum(std::string_view, E&)` found by lookup.
    template <class E, class = std::enable_if_t<std::is_enum_v<E>>, class = void>
    bool Read(const nlohmann::json& j, const std::string& f, E& out);

private:
    SceneObject* ResolveObject(const nlohmann::json& j, const std::string& f);

    const nlohmann::json& _fields;
    SceneObject& _self;
    Transform* _lookupRoot;
    const std::vector<SceneObject*>* _sceneRoots;
    std::string _where;
    std::vector<std::string> _asked;
    mutable int _errors = 0;
};

}  // namespace engine

#include "engine/core/SceneObject.h"

namespace engine {

template <class T>
void ComponentRegistry::Register(const std::string& typeName) {
    Map()[typeName] = [](SceneObject& o) -> Component* { return o.AddComponent<T>(); };
}

template <class T>
bool FieldReader::Field(const char* name, T& out) {
    _asked.emplace_back(name);
    auto it = _fields.find(name);
    if (it == _fields.end()) return false;
    T value = out;
    if (!Read(*it, name, value)) return false;
    out = std::move(value);
    return true;
}

template <class C, class>
bool FieldReader::Read(const nlohmann::json& j, const std::string& f, Handle<C>& out) {
    if (j.is_null()) {
        out = nullptr;
        return true;
    }
    SceneObject* o = ResolveObject(j, f);
    if (!o) return false;
    C* c = o->GetComponent<C>();
    if (!c) {
        Error(f, "the object '" + o->Name() + "' has no component of the referenced type");
        return false;
    }
    out = Handle<C>(c);
    return true;
}

template <class T>
bool FieldReader::Read(const nlohmann::json& j, const std::string& f, std::vector<T>& out) {
    if constexpr (std::is_same_v<T, ObjectRef>) {
        // {"childrenOf": "path"}: every child of that object, in order.
        if (j.is_object() && j.contains("childrenOf")) {
            SceneObject* parent = ResolveObject(j["childrenOf"], f + ".childrenOf");
            if (!parent) return false;
            out.clear();
            for (Transform* child : parent->GetTransform().Children())
                out.push_back(ObjectRef(&child->Object()));
            return true;
        }
    }
    if (!j.is_array()) {
        Error(f, "expected an array");
        return false;
    }
    std::vector<T> values;
    values.reserve(j.size());
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) {
        T v{};
        if (Read(j[i], f + "[" + std::to_string(i) + "]", v))
            values.push_back(std::move(v));
        else
            ok = false;
    }
    if (!ok) return false;
    out = std::move(values);
    return true;
}

template <class R, class>
bool FieldReader::Read(const nlohmann::json& j, const std::string& f, R& out) {
    if (!j.is_object()) {
        Error(f, "expected an object");
        return false;
    }
    FieldReader inner(j, _self, _lookupRoot, _sceneRoots, _where + "." + f);
    out.Read(inner);
    inner.ReportUnknown();
    _errors += inner._errors;
    return !inner.HadError();
}

template <class E, class, class>
bool FieldReader::Read(const nlohmann::json& j, const std::string& f, E& out) {
    if (!j.is_string()) {
        Error(f, "expected the name of a value");
        return false;
    }
    if (!ParseEnum(j.get<std::string>(), out)) {
        Error(f, "unknown value '" + j.get<std::string>() + "'");
        return false;
    }
    return true;
}

}  // namespace engine
