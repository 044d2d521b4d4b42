/*
 * Reads a mask's single setting, whether its own image shows.
 */
#include "engine/ui/Mask.h"

#include "engine/core/Content.h"

namespace engine {

void Mask::Read(FieldReader& r) { r.Field("ShowMaskGraphic", showMaskGraphic); }

}  // namespace engine
