// Plain values in content JSON: numbers, vectors, colours and curves, converted and
// checked the same way wherever content is read (component fields, recipe poses,
// scene builder parameters). Pure functions: no World, no logging.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Curve.h"
#include "engine/core/Math.h"

namespace engine {

// Every number content gives must be finite and within this magnitude. Nothing in a
// match is a thousand kilometres long, a million hit points or a million seconds
// away; a larger value is a typing mistake, and left in it overflows the integer
// arithmetic of grids and counts downstream.
inline constexpr double kMaxContentNumber = 1e6;

// What went wrong with a value: empty `message` means it converted. `where` is a
// suffix of the value's own path ("" for the value itself, "[1]" or "[0].mode" for
// a part of it).
struct ValueError {
    std::string where;
    std::string message;
    explicit operator bool() const { return !message.empty(); }
};

// Each leaves `out` unchanged when it returns an error.
ValueError ConvertValue(const nlohmann::json& j, bool& out);
ValueError ConvertValue(const nlohmann::json& j, int& out);
ValueError ConvertValue(const nlohmann::json& j, float& out);
ValueError ConvertValue(const nlohmann::json& j, std::string& out);
ValueError ConvertValue(const nlohmann::json& j, Vec2& out);
ValueError ConvertValue(const nlohmann::json& j, Vec3& out);
// [r, g, b] or [r, g, b, a]; alpha defaults to 1.
ValueError ConvertValue(const nlohmann::json& j, Color& out);
// A number (a constant curve) or an array of keys, each [time, value] or
// {"time", "value", "in", "out", "mode": "linear" | "constant" | "smooth"}.
ValueError ConvertValue(const nlohmann::json& j, Curve& out);

// A float as JSON, in its shortest decimal form (0.1f gives 0.1, not 0.100000001;
// whole numbers as integers). Not finite: null.
nlohmann::json FloatJson(float v);

}  // namespace engine
