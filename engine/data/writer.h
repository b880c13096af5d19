#pragma once
// Writes a hierarchy of objects in the loader's format (engine/data/loader.h), for the tools whose
// output is committed data. Ids come from the objects' names (made unique); transforms, flags and the
// fields that differ from a new component's are written; references name objects of the hierarchy.
#include <string>

#include "engine/core/game_object.h"
#include "engine/data/data_error.h"

namespace engine {

// The hierarchy as text, one object a line, with `header` (comment lines) on top. Throws DataError when
// something cannot be written: a reference outside the hierarchy, or to a component that is not the first
// of its type on its object, or a field type without a writer. (WriteObjects in data_file.h gives the
// JSON itself.)
std::string WriteObjectsText(GameObject* root, const std::string& header);

}  // namespace engine
