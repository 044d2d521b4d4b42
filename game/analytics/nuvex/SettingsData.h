// A configuration service's answer, as plain serialisable records of strings. Declared
// for the day the client asks that service; nothing requests or parses one yet.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace Nuvex {

struct VersionStruct {
    std::string min;
    std::string max;
    std::string recommended;
};

struct VersionsStruct {
    VersionStruct Engine;
    VersionStruct SocialSdk;
    VersionStruct NuvexSdk;
};

struct StatsParamsStruct {
    std::string ApiKey;
    std::string AppId;
    std::string SocialAppId;
    std::string Url;
    VersionsStruct Versions;
};

struct DataStruct {
    StatsParamsStruct StatsParams;
};

struct ErrorDataStruct {
    std::string Key;
    std::string Value;
};

struct SettingsData {
    std::string success;
    DataStruct data;
    std::string errorCode;
    ErrorDataStruct errorData;

    // The service says "true" in so many words; anything else is a failed request.
    bool RequestSucceeded() const { return success == "true"; }
};

// JSON in the records' field order. Reading never throws: a missing key or one that
// is not a string (or not an object, for a nested record) leaves the field empty.
nlohmann::ordered_json ToJson(const VersionsStruct& v);
nlohmann::ordered_json ToJson(const SettingsData& d);
VersionsStruct VersionsFromJson(const nlohmann::json& j);
SettingsData SettingsDataFromJson(const nlohmann::json& j);

}  // namespace Nuvex
