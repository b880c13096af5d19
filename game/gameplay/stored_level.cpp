#include "game/gameplay/stored_level.h"

#include <string>

#include "engine/core/log.h"
#include "engine/prefs/preferences.h"

namespace StoredLevel {

int Index() {
  int level = engine::Preferences::GetInt("Level", 0);
  if (level < 0) {
    engine::Log::Warning("stored \"Level\" " + std::to_string(level) + " is negative; using 0");
    return 0;
  }
  return level;
}

}  // namespace StoredLevel
