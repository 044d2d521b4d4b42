// Content: what the game reads from content/ and how. One include for the whole of it:
//   Recipe.h            recipes (objects, scenes), parsing, variants, ContentError
//   ContentLibrary.h    the templates and scenes of a content folder
//   ComponentRegistry.h component types that recipes may name
//   SceneBuilders.h     named C++ builders that scene files invoke
//   TemplateGenerators.h  named C++ generators that template files invoke on a table
//   FieldReader.h       how components read their fields (and TemplateRef)
// content/README.md describes the format and lists every component's fields.
#pragma once

#include "engine/core/ComponentRegistry.h"
#include "engine/core/ContentLibrary.h"
#include "engine/core/FieldReader.h"
#include "engine/core/Recipe.h"
#include "engine/core/SceneBuilders.h"
#include "engine/core/TemplateGenerators.h"
