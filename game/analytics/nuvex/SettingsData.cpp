/*
 * Converts the configuration records to JSON and back. Reading goes through Member and Text, which
 * replace anything absent or of the wrong type with null or an empty string, so nested lookups
 * need no checks of their own. Writing uses ordered_json, which keeps the insertion order where
 * plain json would sort the keys.
 */
#include "game/analytics/nuvex/SettingsData.h"

namespace Nuvex {

namespace {
using ordered_json = nlohmann::ordered_json;

// The result refers either into `j` or to a shared null, so it must not outlive `j`. As null is
// not an object, a lookup in a missing member yields null again, which is what makes chained calls
// work.
const nlohmann::json& Member(const nlohmann::json& j, const char* key) {
    static const nlohmann::json kNone;
    if (!j.is_object()) return kNone;
    auto it = j.find(key);
    return it == j.end() ? kNone : *it;
}

// Values are not converted: the number 3 reads as an empty string, not "3".
std::string Text(const nlohmann::json& j, const char* key) {
    const nlohmann::json& v = Member(j, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

ordered_json ToJson(const VersionStruct& v) {
    return ordered_json{{"min", v.min}, {"max", v.max}, {"recommended", v.recommended}};
}

VersionStruct VersionFromJson(const nlohmann::json& j) {
    // Filled by position, so this order must match the declaration of VersionStruct; all three are
    // strings, and a swap would still compile.
    return {Text(j, "min"), Text(j, "max"), Text(j, "recommended")};
}
}  // namespace

ordered_json ToJson(const VersionsStruct& v) {
    return ordered_json{{"Engine", ToJson(v.Engine)}, {"SocialSdk", ToJson(v.SocialSdk)}, {"NuvexSdk", ToJson(v.NuvexSdk)}};
}

ordered_json ToJson(const SettingsData& d) {
    const StatsParamsStruct& p = d.data.StatsParams;
    ordered_json params{{"ApiKey", p.ApiKey},
                        {"AppId", p.AppId},
                        {"SocialAppId", p.SocialAppId},
                        {"Url", p.Url},
                        {"Versions", ToJson(p.Versions)}};
    return ordered_json{{"success", d.success},
                        {"data", ordered_json{{"StatsParams", std::move(params)}}},
                        {"errorCode", d.errorCode},
                        {"errorData", ordered_json{{"Key", d.errorData.Key}, {"Value", d.errorData.Value}}}};
}

VersionsStruct VersionsFromJson(const nlohmann::json& j) {
    return {VersionFromJson(Member(j, "Engine")), VersionFromJson(Member(j, "SocialSdk")),
            VersionFromJson(Member(j, "NuvexSdk"))};
}

SettingsData SettingsDataFromJson(const nlohmann::json& j) {
    SettingsData d;
    // Only a JSON string is kept: a boolean true reads as empty, and RequestSucceeded then returns
    // false.
    d.success = Text(j, "success");
    // Without "data" the inner call gives null, the outer one gives null too, and every
    // StatsParams field ends up empty.
    const nlohmann::json& params = Member(Member(j, "data"), "StatsParams");
    // Also positional: ApiKey, AppId, SocialAppId and Url must stay in the order StatsParamsStruct
    // declares them.
    d.data.StatsParams = {Text(params, "ApiKey"), Text(params, "AppId"), Text(params, "SocialAppId"),
                          Text(params, "Url"), VersionsFromJson(Member(params, "Versions"))};
    d.errorCode = Text(j, "errorCode");
    const nlohmann::json& error = Member(j, "errorData");
    d.errorData = {Text(error, "Key"), Text(error, "Value")};
    return d;
}

}  // namespace Nuvex
