// One analytics back end that NuvexAnalytics.Init starts.
#pragma once

namespace Nuvex {
class Settings;
}

namespace Nuvex::Interfaces {

class IAnalytics {
public:
    virtual ~IAnalytics() = default;
    virtual void Init(const Settings& settings) = 0;
};

}  // namespace Nuvex::Interfaces
