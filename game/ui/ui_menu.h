#pragma once
// The menu: player name, sound icon, level label, rate button and banner at start-up; the settings
// drop-down, the shop panel and the home animation; the page protocol when the purchase page takes over.
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

class UIMenu : public engine::Component {
  VESKO_COMPONENT(UIMenu, engine::Component)
 public:
  static inline const std::string PLAYER_NAME_KEY = "playername";
  static inline const std::string DEFAULT_PLAYER_NAME = "Player";

  // The last menu that woke.
  static inline engine::Ref<UIMenu> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};
  // The settings drop-down.
  engine::Ref<engine::GameObject> settingsMoreButton;

 private:
  engine::Ref<engine::Animator> anim;

 public:
  std::string emptyLevelSprite;
  std::string fillLevelSprite;
  engine::Ref<engine::Text> currentLevel;
  engine::Ref<engine::GameObject> logo;
  engine::Ref<engine::RectTransform> shopRectTransform;
  // May be left empty.
  engine::Ref<engine::GameObject> rateButton;
  engine::Ref<engine::InputField> PlayerNameInput;

  void OnWake() override;
  void OnFirstFrame() override;

  // "Level n" from the 0-based stored index, and the rate button by the rated flag.
  void UpdateLevelUI();
  void ShowRateButton();
  void HideRateButton();
  // Toggles the drop-down.
  void OpenSettingsButton();
  void CloseSettingsButton();
  void ShowHome();
  void HideHome();
  void OpenShop();
  void CloseShop();
  void Back();
  // Stores the field's text (or "Player" for blank) and shows it on the player's name tag.
  void OnPlayerNameValueChanged();
  // Page protocol: the menu is out of the way at once.
  void OnUIDisabling(engine::YesNo isFinished);

 private:
  // Exit clip's animation event: the race starts.
  void OnExit();
  engine::YesNo isFinished;
};
