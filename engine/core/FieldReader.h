// Field access for Component::Read: how a component takes its values from a recipe.
//
//   void Read(FieldReader& r) override {
//       r.Field("BaseHealth", BaseHealth);   // absent: keeps its default
//   }
//
// Field names are capitalised words (IsFieldName). A value of the wrong kind, a
// number that is not finite or beyond ±kMaxContentNumber, an unknown field or a
// dangling reference is logged as an error naming the file, object and field, and
// skipped: the field keeps its default and the rest of the object still builds.
//
// Field types: bool, int, float, std::string, Vec2, Vec3, Color, Curve, ObjectRef,
// TemplateRef, Handle<Component type>, std::vector of any of them, enums with
// `bool ParseEnum(std::string_view, E&)` (and, for the content reference, `EnumNames(E)`
// listing the accepted names), and plain records with a `void Read(FieldReader&)`.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ContentValues.h"
#include "engine/core/FieldInfo.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

class SceneObject;
class Component;
class Transform;

// Names a template; the field type for "a template object" in components.
struct TemplateRef {
    std::string name;
    bool Empty() const { return name.empty(); }
};

template <class T>
struct IsComponentHandle : std::false_type {};
template <class C>
struct IsComponentHandle<Handle<C>> : std::bool_constant<!std::is_same_v<C, SceneObject>> {
    using Target = C;
};

class FieldReader {
public:
    // `lookupRoot`: where reference paths start (the template copy's root, or null
    // for scene roots looked up by their first path segment).
    FieldReader(const nlohmann::json& fields, SceneObject& self, Transform* lookupRoot,
                const std::vector<SceneObject*>* sceneRoots, std::string where);
    // Schema mode: every Field records its name, type and current (default) value in
    // `schema` and reads nothing.
    FieldReader(SceneObject& self, std::vector<FieldInfo>* schema);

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
    bool Read(const nlohmann::json& j, const std::string& f, bool& out) { return Convert(j, f, out); }
    bool Read(const nlohmann::json& j, const std::string& f, int& out) { return Convert(j, f, out); }
    bool Read(const nlohmann::json& j, const std::string& f, float& out) { return Convert(j, f, out); }
    bool Read(const nlohmann::json& j, const std::string& f, std::string& out) { return Convert(j, f, out); }
    bool Read(const nlohmann::json& j, const std::string& f, Vec2& out) { return Convert(j, f, out); }
    bool Read(const nlohmann::json& j, const std::string& f, Vec3& out) { return Convert(j, f, out); }
    bool Read(const nlohmann::json& j, const std::string& f, Color& out) { return Convert(j, f, out); }
    bool Read(const nlohmann::json& j, const std::string& f, Curve& out) { return Convert(j, f, out); }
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
    template <class T>
    bool Convert(const nlohmann::json& j, const std::string& f, T& out) {
        if (ValueError e = ConvertValue(j, out)) return Error(f + e.where, e.message), false;
        return true;
    }
    SceneObject* ResolveObject(const nlohmann::json& j, const std::string& f);
    template <class T>
    void Describe(const T& value, FieldInfo& info);

    const nlohmann::json& _fields;
    SceneObject& _self;
    Transform* _lookupRoot = nullptr;
    const std::vector<SceneObject*>* _sceneRoots = nullptr;
    std::string _where;
    std::vector<std::string> _asked;
    std::vector<FieldInfo>* _schema = nullptr;
    mutable int _errors = 0;
};

void DescribeValue(const ObjectRef& v, FieldInfo& f);
void DescribeValue(const TemplateRef& v, FieldInfo& f);

}  // namespace engine

#include "engine/core/SceneObject.h"

namespace engine {

template <class T>
bool FieldReader::Field(const char* name, T& out) {
    if (_schema) {
        FieldInfo info;
        info.name = name;
        Describe(out, info);
        _schema->push_back(std::move(info));
        return false;
    }
    _asked.emplace_back(name);
    auto it = _fields.find(name);
    if (it == _fields.end()) return false;
    T value = out;
    if (!Read(*it, name, value)) return false;
    out = std::move(value);
    return true;
}

template <class T>
void FieldReader::Describe(const T& value, FieldInfo& info) {
    if constexpr (kIsVector<T>) {
        using E = typename T::value_type;
        FieldInfo element;
        Describe(E{}, element);
        info.type = "array of " + element.type;
        if constexpr (std::is_same_v<E, ObjectRef>) info.type += ", or {\"childrenOf\": object path}";
        info.fields = std::move(element.fields);
        info.defaultValue = nlohmann::json::array();
        for (const E& e : value) {
            FieldInfo one;
            Describe(e, one);
            info.defaultValue.push_back(one.defaultValue);
        }
    } else if constexpr (std::is_enum_v<T>) {
        info.type = "name";
        if constexpr (requires { EnumNames(value); }) {
            std::string names;
            for (std::string_view n : EnumNames(value)) {
                names += (names.empty() ? "" : ", ") + std::string(n);
                T parsed{};
                if (ParseEnum(n, parsed) && parsed == value && info.defaultValue.is_null())
                    info.defaultValue = std::string(n);
            }
            info.type = "one of " + names;
        }
    } else if constexpr (requires(T& t, FieldReader& r) { t.Read(r); }) {
        info.type = "record";
        T copy = value;
        FieldReader inner(_self, &info.fields);
        copy.Read(inner);
    } else if constexpr (IsComponentHandle<T>::value) {
        using C = typename IsComponentHandle<T>::Target;
        info.type = "object path";
        if constexpr (requires { C::kTypeName; })
            info.type += std::string(" (its ") + C::kTypeName + ")";
    } else {
        DescribeValue(value, info);
    }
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
