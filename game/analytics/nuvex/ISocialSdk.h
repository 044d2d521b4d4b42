// The social SDK the session client starts. The game carries none: the default one
// only says in the log that it was asked to start; a build with a real SDK puts its
// own behind this through NuvexAnalytics::SetSocialSdk.
#pragma once

namespace Nuvex::Interfaces {

class ISocialSdk {
public:
    virtual ~ISocialSdk() = default;
    // Called once per NuvexAnalytics.Init, without arguments or callbacks.
    virtual void Init() = 0;
};

// The default: logs one line per Init and does nothing else.
class LoggingSocialSdk final : public ISocialSdk {
public:
    void Init() override;
};

}  // namespace Nuvex::Interfaces
