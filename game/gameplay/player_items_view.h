#pragma once
// Dresses the player's runner in what the shop saved: the chosen player's look (dress, hair and body
// colour on the runner's skin, set as it wakes, before the skin picks its look) and the chosen stick
// (its template, loaded through the shop's catalogue-checked lookup, held in the runner's hand). Only
// owned items are worn; anything else leaves the runner as its skin would have it.
#include <string>
#include <vector>

#include "engine/core/registry.h"

class PlayerSkinView;

class PlayerItemsView : public engine::Component {
  VESKO_COMPONENT(PlayerItemsView, engine::Component)
 public:
  engine::Ref<PlayerSkinView> skin;
  std::string playerKey = "selected_player";
  // Per player item, in the same order: its id and the look's indices on the skin.
  std::vector<std::string> lookIds;
  std::vector<int> dressIndices;
  std::vector<int> hairIndices;
  std::vector<int> bodyIndices;
  std::string stickKey = "selected_stick";
  std::string defaultStick = "weapon1";
  // The stick templates are this path followed by the item id.
  std::string stickPath = "Prefabs/Sticks/";
  // The hand, as a path of names below the skin's object.
  std::string handPath;
  engine::vec3 handOffset{0, -0.55f, 0};

  void OnWake() override;
  void OnFirstFrame() override;

  // The stick now held, or none.
  engine::GameObject* Stick() const { return stick_.TryGet(); }

 private:
  engine::Ref<engine::GameObject> stick_;
};
