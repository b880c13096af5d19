#pragma once
// A shortcut a bot may take: a start point, and for a box shortcut an end point to walk on to.
#include <array>

#include "engine/core/registry.h"

enum class ShortcutType { Rail = 0, Box = 1 };
constexpr auto FieldEnumValues(ShortcutType) { return std::array{0, 1}; }

class BotShortCutPointView : public engine::Component {
  VESKO_COMPONENT(BotShortCutPointView, engine::Component)
 public:
  // Rail: the start lies at a rail entry and the rail carries the bot on. Box: walk start, then end.
  ShortcutType shortcutType = ShortcutType::Rail;
  engine::Ref<engine::Transform> start;
  engine::Ref<engine::Transform> end;
  // Scatter the bot sideways at each point.
  bool randomPosition = false;
  // Heels a bot needs for a box shortcut.
  int32_t heelsRequired = 0;
};
