#pragma once
// The reward pop-up: a message box telling the player what was just given, and a coin box offering
// coins when they are short. Both open and close with the dim-and-zoom of the message pop-up.
#include <string>

#include "engine/core/launch.h"
#include "engine/core/registry.h"
#include "engine/ui/graphics.h"

class IncentivePopUp : public engine::Component {
  VESKO_COMPONENT(IncentivePopUp, engine::Component)
 public:
  static inline engine::Ref<IncentivePopUp> Instance;
  static inline const engine::LaunchReset resetAtLaunch{[] { Instance.Reset(); }};

  engine::Ref<engine::Canvas> canvas;
  engine::Ref<engine::Image> panel;
  engine::Ref<engine::GameObject> popUpBox;
  engine::Ref<engine::GameObject> coinPopUpBox;
  engine::Ref<engine::Text> buttonTextValue;
  engine::Ref<engine::GameObject> characterHolder;
  engine::Ref<engine::GameObject> watchAd;
  engine::Ref<engine::Text> detailsText;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::GameObject> showedCharacter;
  engine::Ref<engine::Image> characterImage;
  // Called with true at the end of a close started by the message box's button or by Cancel.
  engine::YesNo isSubmitClicked;

  void OnWake() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  void OpenCoinPopUp();
  // An empty buttonTextValue keeps the caption from before. isToActiveCharacterHolder is not used.
  void Open(const std::string& title, const std::string& details, const std::string& buttonTextValue,
            bool isToActiveCharacterHolder, engine::YesNo isButtonClicked);
  void ButtonAction();
  void Cancel(bool isCoinPopUp);
  // Closes the message box, whichever box is shown, then the kept callback and `isClicked` with true.
  void Close(engine::YesNo isClicked);
  bool IsOpen() const { return isOpen; }
  void ActiveCharacterHolder();

 private:
  engine::Routine StartToOpen(bool isCoinPopUp);
  engine::Routine StartToClose(engine::YesNo isClicked, bool isCoinPopUp);
  void BeginClose(engine::YesNo isClicked, bool isCoinPopUp);
  void StopRunning();
  const char* MissingPart() const;

  bool isOpen = false;
  engine::RoutineHandle running_;  // the open or close under way
  engine::RoutineHandle fade_;     // the dimmer fade it started
  engine::RoutineHandle settle_;   // the zoom from the overshoot back to full size
  // Callbacks of closes cut short by a newer open or close; they run when a close finally ends.
  engine::YesNo pendingClose_;
};
