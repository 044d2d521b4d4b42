// What a content field is: its name, the kind of value it takes and its default.
// Readers record these when asked for a schema instead of values (the content
// reference in content/README.md is generated from them).
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ContentValues.h"
#include "engine/core/Curve.h"
#include "engine/core/Math.h"

namespace engine {

struct FieldInfo {
    std::string name;
    std::string type;            // in words: "number", "[x, y, z]", "array of string", ...
    nlohmann::json defaultValue;  // null: none worth stating (an empty reference)
    std::vector<FieldInfo> fields;  // the fields of a record (or of each record of an array)
};

// std::vector<T>, for readers that take arrays of any value.
template <class T>
struct IsVectorType : std::false_type {};
template <class T, class A>
struct IsVectorType<std::vector<T, A>> : std::true_type {};
template <class T>
inline constexpr bool kIsVector = IsVectorType<T>::value;

// True when `name` follows the content's one naming style: capitalised words
// ("BaseHealth", "HitFx"), letters and digits only.
bool IsFieldName(std::string_view name);

// DescribeValue(value, info) fills the type and default of a field holding `value`;
// overloads for further types live beside their readers.
inline void DescribeValue(const bool& v, FieldInfo& f) { f.type = "true or false", f.defaultValue = v; }
inline void DescribeValue(const int& v, FieldInfo& f) { f.type = "integer", f.defaultValue = v; }
inline void DescribeValue(const float& v, FieldInfo& f) { f.type = "number", f.defaultValue = FloatJson(v); }
inline void DescribeValue(const std::string& v, FieldInfo& f) { f.type = "string", f.defaultValue = v; }
inline void DescribeValue(const Vec2& v, FieldInfo& f) {
    f.type = "[x, y]", f.defaultValue = {FloatJson(v.x), FloatJson(v.y)};
}
inline void DescribeValue(const Vec3& v, FieldInfo& f) {
    f.type = "[x, y, z]", f.defaultValue = {FloatJson(v.x), FloatJson(v.y), FloatJson(v.z)};
}
inline void DescribeValue(const Color& v, FieldInfo& f) {
    f.type = "colour [r, g, b, a]", f.defaultValue = {FloatJson(v.r), FloatJson(v.g), FloatJson(v.b), FloatJson(v.a)};
}
void DescribeValue(const Curve& v, FieldInfo& f);

}  // namespace engine
