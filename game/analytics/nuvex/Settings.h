// The session client's configuration: the named resource "Settings"
// (content/resources/Settings.json), read afresh each time Get is called.
//
// Its values never go to the log: ApiKey and the social SDK's id are secrets of the
// deployment, and an error about the resource names the field at fault, never what
// it holds.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "game/analytics/nuvex/SettingsData.h"

namespace Nuvex {

class Settings {
public:
    static constexpr const char* SettingsAssetName = "Settings";

    std::string SocialAppId;  // the social SDK's own; not read here
    std::string AppId;        // the first path segment after "event/"
    std::string ApiKey;       // not read here
    std::string Url;          // the endpoint's root; "event/" is appended as is, so it ends in "/"
    std::string ConfigUrl;    // the configuration service; not read here
    VersionsStruct Versions;  // not read here

    // The resource as it is now. Empty when it is missing or invalid; `error` then says
    // why (see FromJson).
    static std::optional<Settings> Get(std::string* error = nullptr);

    // Url and AppId must be non-empty strings and Url an http:// or https:// address;
    // the other fields, when present, must be strings (Versions an object). Empty
    // otherwise, with `error` naming the field.
    static std::optional<Settings> FromJson(const nlohmann::json& j, std::string* error = nullptr);
};

}  // namespace Nuvex
