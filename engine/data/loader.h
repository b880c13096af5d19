#pragma once
// Builds objects from a data file (scenes and templates share the format). JSON, comments allowed:
//
//   { "objects": [
//       { "id": "gc", "name": "GameController", "parent": "root", "active": true, "tag": "Untagged",
//         "layer": 0, "position": [0, 0, 0], "rotation": [0, 0, 0], "scale": [1, 1, 1],
//         "components": [ { "type": "GameController", "enabled": true, "fields": { "debugUnits": false } } ] },
//       { "id": "lvl", "template": "Prefabs/Levels/Level0", "parent": "gc", "position": [0, 0, 40] }
//   ] }
//
// Objects:
//   "id"          required, unique in the file, no '/'. Everything else is optional.
//   "name"        defaults to the id.
//   "parent"      id of another object of the file (listed anywhere); children keep file order.
//   "rotation"    local Euler angles in degrees; "position" and "scale" are local too.
//   "layer"       0..31.
//   "components"  added in order; "type" is a registered component type, "enabled" defaults to true,
//                 "fields" sets registered fields by name.
//   "template"    the object is a copy of that template ("<assets>/Resources/<path>.json"); it takes
//                 no "components", and name, active, tag, layer and transform override the copy's.
//   "overrides"   on a copy: [{"path": "Rig", "type": "Animator", "enabled": true, "fields": {...}}] sets
//                 fields of the first component of that type on the copy's object at "path" (child names;
//                 the copy itself without a path).
// References (object fields): "id" of an object of this file, "id/Child/GrandChild" for objects
// below it by child name (how objects inside a template copy are reached), {"template": "Prefabs/Foo"}
// for a template's root, or null. A field of a component type takes the first component of that type
// on the object referred to.
//
// Everything else is an error: unknown keys, component types or fields, values of the wrong kind or
// outside the field's range, duplicate ids, unknown parents, parent cycles, references to nothing,
// a key twice in one object, values nested deeper than kMaxDataDepth.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/data/data_error.h"

namespace engine {

constexpr int kMaxDataDepth = 64;

// Work done by loads since the process started, counted so tests can check it grows linearly with
// the size of a file: keys checked for duplicates while parsing, objects visited by the parent check.
struct LoadWork {
  uint64_t keyChecks = 0;
  uint64_t parentSteps = 0;
};
const LoadWork& DataLoadWork();

// Builds the objects of `text` detached (template storage, never active) and returns the roots in
// file order; the caller owns them (World::DeleteDetached). `fileName` names the file in messages.
// Throws DataError; a file that fails leaves nothing built.
std::vector<GameObject*> LoadObjectsFromText(const std::string& text, const std::string& fileName);

// The same for a file; `fileName` defaults to the path.
std::vector<GameObject*> LoadObjectsFromFile(const std::filesystem::path& path, const std::string& fileName = "");

}  // namespace engine
