/*
 * Loads the named resource and turns its JSON into checked Settings. Get deals with a failed load
 * and FromJson with the content, going through a table of string fields before the Url scheme and
 * the nested Versions. The first failure ends the reading, so a caller gets complete settings or
 * none.
 */
#include "game/analytics/nuvex/Settings.h"

#include <string_view>

#include "engine/core/Log.h"
#include "engine/platform/Resources.h"

namespace Nuvex {

namespace {
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// substr clamps its length, so a string shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
}  // namespace

std::optional<Settings> Settings::Get(std::string* error) {
    std::string why;
    std::optional<nlohmann::json> j = engine::Resources::Load(SettingsAssetName, &why);
    if (!j) {
        SetError(error, why);
        return std::nullopt;
    }
    return FromJson(*j, error);
}

std::optional<Settings> Settings::FromJson(const nlohmann::json& j, std::string* error) {
    if (!j.is_object()) {
        SetError(error, engine::Str("the settings are a JSON ", j.type_name(), ", not an object"));
        return std::nullopt;
    }
    Settings s;
    // Fields named in the messages; their values never are.
    struct Field {
        const char* name;
        // A pointer to member lets the one loop below fill a different field of `s` for each row.
        std::string Settings::*value;
        bool required;
    };
    // Row order decides which problem is reported: with both AppId and Url missing, the message
    // names AppId.
    static constexpr Field kFields[] = {{"SocialAppId", &Settings::SocialAppId, false},
                                        {"AppId", &Settings::AppId, true},
                                        {"ApiKey", &Settings::ApiKey, false},
                                        {"Url", &Settings::Url, true},
                                        {"ConfigUrl", &Settings::ConfigUrl, false}};
    for (const Field& f : kFields) {
        auto it = j.find(f.name);
        // An explicit null counts as absent, so it fails a required field and leaves an optional
        // one empty.
        if (it == j.end() || it->is_null()) {
            if (f.required) {
                SetError(error, engine::Str("the settings have no ", f.name));
                return std::nullopt;
            }
            continue;
        }
        if (!it->is_string()) {
            SetError(error, engine::Str("the settings' ", f.name, " is not a string"));
            return std::nullopt;
        }
        s.*f.value = it->get<std::string>();
        if (f.required && (s.*f.value).empty()) {
            SetError(error, engine::Str("the settings' ", f.name, " is empty"));
            return std::nullopt;
        }
    }
    // The comparison is case-sensitive, so a scheme in capitals is refused.
    if (!StartsWith(s.Url, "http://") && !StartsWith(s.Url, "https://")) {
        SetError(error, "the settings' Url is not an http:// or https:// address");
        return std::nullopt;
    }
    // Only the outer type is checked here. {"Engine": 3} is accepted and leaves all three Engine
    // strings empty, because VersionsFromJson ignores what it cannot read.
    if (auto it = j.find("Versions"); it != j.end() && !it->is_null()) {
        if (!it->is_object()) {
            SetError(error, "the settings' Versions is not an object");
            return std::nullopt;
        }
        s.Versions = VersionsFromJson(*it);
    }
    return s;
}

}  // namespace Nuvex
