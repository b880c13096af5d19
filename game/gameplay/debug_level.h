#pragma once
// A debug aid: when its object wakes it hides every opponent and shows the one of the first flag set,
// flag k choosing opponents[k].
#include <vector>

#include "engine/core/registry.h"

class DebugLevel : public engine::Component {
  VESKO_COMPONENT(DebugLevel, engine::Component)
 public:
  bool activeShiledman = false;
  bool activeClubber = false;
  bool activeStoner = false;
  bool activePotionseller = false;
  bool activeMage = false;
  bool activeArcher = false;
  bool activeSamurai = false;
  bool activeSpearman = false;
  bool activeBalloonShooter = false;
  bool activeBerserker = false;
  bool activeBombCarrier = false;
  bool activeBoarRider = false;
  bool activeSlenderman = false;
  std::vector<engine::Ref<engine::GameObject>> opponents;

  void OnWake() override;
};
