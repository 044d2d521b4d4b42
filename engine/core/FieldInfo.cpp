/*
 * Checks field names and writes a curve's default value in the shortest of the forms that content
 * accepts for curves.
 */
#include "engine/core/FieldInfo.h"

namespace engine {

bool IsFieldName(std::string_view name) {
    if (name.empty() || !(name[0] >= 'A' && name[0] <= 'Z')) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

void DescribeValue(const Curve& v, FieldInfo& f) {
    f.type = "curve";
    const auto& keys = v.Keys();
    // The shape Curve::Constant builds, so a constant 3 is stated as 3 and not [[0, 3]].
    if (keys.size() == 1 && keys[0].time == 0 && keys[0].mode == Curve::Mode::Linear) {
        f.defaultValue = FloatJson(keys[0].value);
        return;
    }
    // An empty curve stays [], since null would mean no default.
    f.defaultValue = nlohmann::json::array();
    for (const Curve::Key& k : keys) {
        // Tangents count even on a Linear key: a Smooth segment ending here uses its inTangent.
        if (k.mode == Curve::Mode::Linear && k.inTangent == 0 && k.outTangent == 0) {
            f.defaultValue.push_back({FloatJson(k.time), FloatJson(k.value)});
            continue;
        }
        nlohmann::json key = {{"time", FloatJson(k.time)}, {"value", FloatJson(k.value)}};
        if (k.inTangent != 0) key["in"] = FloatJson(k.inTangent);
        if (k.outTangent != 0) key["out"] = FloatJson(k.outTangent);
        key["mode"] = k.mode == Curve::Mode::Constant ? "constant" : k.mode == Curve::Mode::Smooth ? "smooth" : "linear";
        f.defaultValue.push_back(std::move(key));
    }
}

}  // namespace engine
