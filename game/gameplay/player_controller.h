#pragma once
// The race as a whole: every runner, the finish order, the leader's crown and the bots' names and flags.
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class PlayerView;

// Keeps its object at `offset` from `target`; stays put while there is no target.
class Follower : public engine::Component {
  VESKO_COMPONENT(Follower, engine::Component)
 public:
  engine::Ref<engine::Transform> target;
  engine::vec3 offset{0};

  void OnFrame() override;
};

// The floating name tag above a runner. The interface text and image stand in for world-space ones
// until the renderer draws text and sprites in the scene.
class PlayerNameView : public engine::Component {
  VESKO_COMPONENT(PlayerNameView, engine::Component)
 public:
  engine::Ref<engine::Text> text;
  // Shows the flag; its object is switched with the flag, so it must not carry the text.
  engine::Ref<engine::Image> spriteRenderer;
  engine::Ref<Follower> follower;

  // An empty `image` hides the flag.
  void Set(const std::string& name, const std::string& image, engine::Ref<engine::Transform> target);
};

class PlayerController : public engine::Component {
  VESKO_COMPONENT(PlayerController, engine::Component)
 public:
  float heelHeight = 0.5f;
  engine::Ref<PlayerView> selfPlayer;
  // Every runner, in the order they registered.
  std::vector<engine::Ref<PlayerView>> playerViews;
  // Finish order; the first entry won the race.
  std::vector<engine::Ref<PlayerView>> reachedPlayer;
  engine::Ref<Follower> crown;
  engine::Ref<engine::GameObject> playerNamePrefab;
  engine::vec3 selfPlayerCrownOffset{0, 1.9f, 0};
  engine::vec3 notPlayerCrownOffset{0, 1.99f, 0};
  engine::Ref<engine::GameObject> splashPrefab;
  std::vector<std::string> names{"k!ttyParty", "DreamlessG!rl", "BoyzCrush", "Pr!nces", "Cut3G!rl"};
  // Sprite names.
  std::vector<std::string> flags;

  void OnFirstFrame() override;
  void OnFrame() override;

  bool isWin(PlayerView* playerView);
  float GetHeightNeeded(float height);
  // A name no other bot of this scene has; "" once the list is used up.
  std::string GetName();
  // A flag no other bot of this scene has; "" (no flag) once the list is used up.
  std::string GetFlag();

 private:
};
