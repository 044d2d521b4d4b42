/*
 * Converts JSON values into the engine's value types, one ConvertValue overload per type, and
 * floats back into JSON. A returned ValueError tests true on failure; it holds a message and the
 * place inside the value, which each outer level extends with its own index or key. Targets are
 * written only once the whole value has passed, so a failed conversion leaves the old value in
 * place.
 */
#include "engine/core/ContentValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace engine {

using nlohmann::json;

namespace {
// ValueError takes the place first; here the message comes first so that the place can be left
// out.
ValueError Bad(std::string message, std::string where = {}) { return {std::move(where), std::move(message)}; }

// "[i]", built by appending (GCC 12 warns falsely about "[" + to_string(i) + "]").
std::string Index(std::size_t i) {
    // Parentheses matter here: with braces, {1, '['} would be a list of two characters.
    std::string s(1, '[');
    s += std::to_string(i);
    s += ']';
    return s;
}

// A JSON number as a float, refused when it is not finite or beyond the content range
// (checked on the double: a double beyond float's range has no float to become).
ValueError Number(const json& j, float& out) {
    if (!j.is_number()) return Bad("expected a number");
    const double v = j.get<double>();
    // Must come before the range test, because a NaN compares false with any limit and would pass
    // it.
    if (!std::isfinite(v)) return Bad("not a finite number");
    if (std::abs(v) > kMaxContentNumber) return Bad("out of range (the limit is ±1000000)");
    out = static_cast<float>(v);
    return {};
}

// The array's size is taken from the argument, and shape is used only in the message. For three
// numbers, [1, "x", 3] fails with "expected a number" at "[1]".
template <std::size_t N>
ValueError Numbers(const json& j, float (&out)[N], const char* shape) {
    if (!j.is_array() || j.size() != N) return Bad(std::string("expected ") + shape);
    float v[N] = {};
    for (std::size_t i = 0; i < N; ++i)
        if (ValueError e = Number(j[i], v[i])) return Bad(e.message, Index(i));
    for (std::size_t i = 0; i < N; ++i) out[i] = v[i];
    return {};
}
}  // namespace

ValueError ConvertValue(const json& j, bool& out) {
    if (!j.is_boolean()) return Bad("expected true or false");
    out = j.get<bool>();
    return {};
}

ValueError ConvertValue(const json& j, int& out) {
    // A number written with a decimal point is refused even if it is whole: 2.0 is not an integer
    // to the parser.
    if (!j.is_number_integer()) return Bad("expected an integer");
    // Unsigned first: a huge unsigned value read as signed would wrap into range.
    constexpr auto kMax = static_cast<std::int64_t>(kMaxContentNumber);
    // For example, 18446744073709551615 read as signed would become -1 and pass.
    const bool inRange = j.is_number_unsigned() ? j.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMax)
                                                : j.get<std::int64_t>() >= -kMax && j.get<std::int64_t>() <= kMax;
    if (!inRange) return Bad("integer out of range (the limit is ±1000000)");
    out = static_cast<int>(j.get<std::int64_t>());
    return {};
}

ValueError ConvertValue(const json& j, float& out) { return Number(j, out); }

ValueError ConvertValue(const json& j, std::string& out) {
    if (!j.is_string()) return Bad("expected a string");
    out = j.get<std::string>();
    return {};
}

ValueError ConvertValue(const json& j, Vec2& out) {
    float v[2] = {};
    if (ValueError e = Numbers(j, v, "an array of two numbers")) return e;
    out = {v[0], v[1]};
    return {};
}

ValueError ConvertValue(const json& j, Vec3& out) {
    float v[3] = {};
    if (ValueError e = Numbers(j, v, "an array of three numbers")) return e;
    out = {v[0], v[1], v[2]};
    return {};
}

ValueError ConvertValue(const json& j, Color& out) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return Bad("expected [r, g, b] or [r, g, b, a]");
    // Alpha stays 1 when only three numbers are given: [0.5, 0, 0] gives (0.5, 0, 0, 1).
    // Components are held to the content range only, so values above 1 are accepted.
    float v[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i)
        if (ValueError e = Number(j[i], v[i])) return Bad(e.message, Index(i));
    out = {v[0], v[1], v[2], v[3]};
    return {};
}

ValueError ConvertValue(const json& j, Curve& out) {
    // A bare number is short for a curve with that constant value.
    if (j.is_number()) {
        float v = 0;
        if (ValueError e = Number(j, v)) return e;
        out = Curve::Constant(v);
        return {};
    }
    if (!j.is_array() || j.empty()) return Bad("expected a number or a non-empty array of keys");
    std::vector<Curve::Key> keys;
    for (std::size_t i = 0; i < j.size(); ++i) {
        const json& k = j[i];
        const std::string at = Index(i);
        Curve::Key key;
        // Both items must be numbers to get in here, so Numbers can fail only on their size. If
        // the third key is [0.5, 2000000], the place reads "[2][1]".
        if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number()) {
            float tv[2] = {};
            if (ValueError e = Numbers(k, tv, "[time, value]")) return Bad(e.message, at + e.where);
            key.time = tv[0];
            key.value = tv[1];
        } else if (k.is_object() && k.contains("time") && k.contains("value")) {
            // "time" and "value" are known to be present; "in" and "out" are optional and leave
            // the key's own defaults when absent.
            for (auto [name, dst] : {std::pair{"time", &key.time}, std::pair{"value", &key.value},
                                     std::pair{"in", &key.inTangent}, std::pair{"out", &key.outTangent}})
                if (k.contains(name))
                    if (ValueError e = Number(k[name], *dst)) return Bad(e.message, at + "." + name);
            if (k.contains("mode")) {
                // A mode that is not a string matches none of the three names and gets the same
                // error as an unknown one.
                const std::string m = k["mode"].is_string() ? k["mode"].get<std::string>() : "";
                if (m == "linear") key.mode = Curve::Mode::Linear;
                else if (m == "constant") key.mode = Curve::Mode::Constant;
                else if (m == "smooth") key.mode = Curve::Mode::Smooth;
                else return Bad("expected linear, constant or smooth", at + ".mode");
            }
            // Refuses leftovers, so a misspelt optional key is reported and not silently ignored.
            for (auto it = k.begin(); it != k.end(); ++it)
                if (it.key() != "time" && it.key() != "value" && it.key() != "in" && it.key() != "out" &&
                    it.key() != "mode")
                    return Bad("unknown key of a curve key", at + "." + it.key());
        } else {
            return Bad("expected [time, value] or {\"time\", \"value\"}", at);
        }
        keys.push_back(key);
    }
    // The keys are handed over in the order in which they were written.
    out = Curve(std::move(keys));
    return {};
}

json FloatJson(float v) {
    // JSON has no notation for infinity or NaN, so these become null.
    if (!std::isfinite(v)) return nullptr;
    // Whole numbers as integers: 40 reads better than 40.0 and parses to the same float.
    if (v == std::trunc(v) && std::abs(v) < 1e15f) return static_cast<std::int64_t>(v);
    // to_chars writes the shortest text that reads back as the same float, and parsing it as a
    // double keeps it short: 0.1f gives 0.1, where a plain cast would give 0.10000000149011612. It
    // adds no terminating zero, so a string is built for strtod.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
}

}  // namespace engine
