#pragma once
// The player's progress as the preferences keep it, for every reader: the level controller, the
// screens and analytics read it here rather than through each other.
namespace StoredLevel {

// The stored "Level" (0-based, no upper bound); a negative value counts as 0, with a warning.
int Index();

}  // namespace StoredLevel
