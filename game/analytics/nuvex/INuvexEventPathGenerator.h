// Something that can be reported as one ping: it knows its own URL under an API root.
#pragma once

#include <string>

namespace Nuvex::Interfaces {

class INuvexEventPathGenerator {
public:
    virtual ~INuvexEventPathGenerator() = default;
    // The ping's full URL; `apiRoot` is used as it stands (already escaped).
    virtual std::string GenerateEventPath(const std::string& apiRoot) const = 0;
};

}  // namespace Nuvex::Interfaces
