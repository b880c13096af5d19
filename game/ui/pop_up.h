#pragma once
// The game's modal message box: a title, a details text and up to two buttons on a box that zooms in
// over a dimmed screen. A simpler revive box can be shown on the same canvas instead.
#include <cstdint>
#include <string>

#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class PopUp : public engine::Component {
  VESKO_COMPONENT(PopUp, engine::Component)
 public:
  static inline engine::Ref<PopUp> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  // The look of every pop-up box (the reward pop-up's too): the dimmer's alpha, the overshoot of the
  // zoom, and the seconds of game time of each fade and zoom step. Boxes are flat: z scales to 0.
  static constexpr float kDimmerAlpha = 0.7f;
  static constexpr float kStep = 0.2f;
  static constexpr engine::vec3 kOvershoot{1.1f, 1.1f, 0};
  static constexpr engine::vec3 kGone{0, 0, 0};

  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::Image> panel;
  engine::Ref<engine::GameObject> popUpBox;
  engine::Ref<engine::GameObject> revivePopUp;
  engine::Ref<engine::Image> reviveSliceImage;
  engine::Ref<engine::GameObject> submit;
  engine::Ref<engine::GameObject> cancel;
  engine::Ref<engine::Text> submitTextValue;
  engine::Ref<engine::Text> cancelTextValue;
  engine::Ref<engine::Text> titleTextValue;
  engine::Ref<engine::Text> detailsTextValue;

  void OnWake() override;
  void OnFirstFrame() override;

  // A button whose text is empty stays hidden. With cancelAnimation the box is up at once, and a
  // submit press runs its callback before the box closes.
  void Open(const std::string& title, const std::string& details, const std::string& submitTextValue,
            const std::string& cancelTextValue, bool cancelAnimation, engine::YesNo isSubmitClicked,
            engine::YesNo isCancelClicked);
  void OpenRevivePopUp(engine::YesNo isSubmitClicked, engine::YesNo isCancelClicked);
  // Closes, then `isClicked(true)` when given.
  void Close(engine::YesNo isClicked);
  bool IsOpen() const { return isOpen; }
  void Submit();
  void Cancel();

 private:
  engine::Routine OpenRoutine();
  engine::Routine CloseRoutine(engine::YesNo isClicked);
  // The first scene reference the pop-up cannot work without that is missing, or nullptr.
  const char* MissingPart() const;
  bool Ready(const char* what) const;

  bool isOpen = false;
  bool cancelAnimation = false;
  engine::YesNo isSubmitClicked;
  engine::YesNo isCancelClicked;
  // Bumped by every open, so a close still animating does not hide a box opened after it started.
  uint64_t opens_ = 0;
};
