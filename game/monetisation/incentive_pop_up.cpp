#include "game/monetisation/incentive_pop_up.h"

#include <utility>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "game/foundation/actions.h"
#include "game/monetisation/ad_service.h"
#include "game/ui/pop_up.h"

namespace {

constexpr float kDimmerAlpha = PopUp::kDimmerAlpha;
constexpr float kStep = PopUp::kStep;
constexpr engine::vec3 kOvershoot = PopUp::kOvershoot;
constexpr engine::vec3 kGone = PopUp::kGone;

// Joins two callbacks into one that calls them in order. An empty one drops out, so two empty ones
// give an empty result.
engine::YesNo Both(engine::YesNo first, engine::YesNo second) {
  if (!first) return second;
  if (!second) return first;
  return [first = std::move(first), second = std::move(second)](bool v) {
    first(v);
    second(v);
  };
}

}  // namespace

VESKO_REGISTER(IncentivePopUp, "IncentivePopUp", [](auto& t) {
  t.Field("canvas", &IncentivePopUp::canvas);
  t.Field("panel", &IncentivePopUp::panel);
  t.Field("popUpBox", &IncentivePopUp::popUpBox);
  t.Field("coinPopUpBox", &IncentivePopUp::coinPopUpBox);
  t.Field("buttonTextValue", &IncentivePopUp::buttonTextValue);
  t.Field("characterHolder", &IncentivePopUp::characterHolder);
  t.Field("watchAd", &IncentivePopUp::watchAd);
  t.Field("detailsText", &IncentivePopUp::detailsText);
  t.Field("titleText", &IncentivePopUp::titleText);
  t.Field("showedCharacter", &IncentivePopUp::showedCharacter);
  t.Field("characterImage", &IncentivePopUp::characterImage);
  t.Method("OpenCoinPopUp", &IncentivePopUp::OpenCoinPopUp);
  t.Method("ButtonAction", &IncentivePopUp::ButtonAction);
  t.Method("Cancel", &IncentivePopUp::Cancel);
  t.Method("ActiveCharacterHolder", &IncentivePopUp::ActiveCharacterHolder);
})

void IncentivePopUp::OnWake() {
  if (Instance) return;  // a second pop-up stays unregistered and untouched
  Instance = this;
  if (canvas) canvas->gameObject()->Activate(false);
}

void IncentivePopUp::OnFirstFrame() {
  if (const char* missing = MissingPart()) {
    Report(engine::LogLevel::Error, std::string("no ") + missing + "; the pop-up cannot open");
    SetEnabled(false);
  }
}

// Names the first required part that is absent, or returns null when all four are there; callers
// use the result as a yes-or-no test too.
const char* IncentivePopUp::MissingPart() const {
  if (!canvas) return "canvas";
  if (!panel) return "panel";
  if (!popUpBox) return "popUpBox";
  if (!coinPopUpBox) return "coinPopUpBox";
  return nullptr;
}

void IncentivePopUp::OnFrame() {
#ifdef VESKO_DEBUG_AIDS
  if (engine::Input::KeyPressed(engine::Key::C)) OpenCoinPopUp();
#endif
}

void IncentivePopUp::StopRunning() {
  for (engine::RoutineHandle* c : {&running_, &fade_, &settle_})
    if (c->Running()) StopRoutine(*c);
}

void IncentivePopUp::OpenCoinPopUp() {
  if (MissingPart()) return;
  StopRunning();
  running_ = StartRoutine(StartToOpen(true));
}

void IncentivePopUp::Open(const std::string& title, const std::string& details, const std::string& buttonText,
                          bool /*isToActiveCharacterHolder*/, engine::YesNo isButtonClicked) {
  if (MissingPart()) {
    engine::Log::Error("IncentivePopUp: Open refused, the pop-up is missing a part");
    return;
  }
  isSubmitClicked = std::move(isButtonClicked);
  if (titleText) titleText->text = title;
  if (detailsText) {
    detailsText->text = details;
    detailsText->gameObject()->Activate(true);
  }
  if (!buttonText.empty() && buttonTextValue) buttonTextValue->text = buttonText;
  StopRunning();
  running_ = StartRoutine(StartToOpen(false));
}

engine::Routine IncentivePopUp::StartToOpen(bool isCoinPopUp) {
  canvas->gameObject()->Activate(true);
  fade_ = StartRoutine(Actions::FadeTo(engine::Ref<engine::Graphic>(panel), kDimmerAlpha, kStep));
  popUpBox->transform()->SetLocalScale(kGone);
  coinPopUpBox->transform()->SetLocalScale(kGone);
  if (isCoinPopUp) {
    popUpBox->Activate(false);
    coinPopUpBox->Activate(true);
    AdService* ads = AdService::Instance.TryGet();
    if (watchAd) watchAd->Activate(ads && ads->IsVideoAvailable());
  } else {
    popUpBox->Activate(true);
    coinPopUpBox->Activate(false);
  }
  engine::Ref<engine::GameObject> box = isCoinPopUp ? coinPopUpBox : popUpBox;
  co_yield Actions::ZoomTo(box, kOvershoot, kStep);
  settle_ = StartRoutine(Actions::ZoomTo(box, {1, 1, 1}, kStep));
  isOpen = true;
}

// The exchange empties the member as it passes the callback on, so a second press during the close
// has nothing to add and the caller is answered once.
void IncentivePopUp::ButtonAction() { BeginClose(std::exchange(isSubmitClicked, {}), false); }

void IncentivePopUp::Cancel(bool isCoinPopUp) { BeginClose(std::exchange(isSubmitClicked, {}), isCoinPopUp); }

// Like the buttons, it takes the kept callback, so no later close answers for this one's open.
void IncentivePopUp::Close(engine::YesNo isClicked) {
  if (MissingPart() || (!canvas->gameObject()->IsActivated() && !running_.Running())) return;
  BeginClose(Both(std::exchange(isSubmitClicked, {}), std::move(isClicked)), false);
}

void IncentivePopUp::BeginClose(engine::YesNo isClicked, bool isCoinPopUp) {
  if (MissingPart()) return;
  if (!canvas->gameObject()->IsActivated() && !running_.Running()) return;  // already closed
  StopRunning();
  // A close cut short still owes its caller the answer: it comes at the end of this one.
  pendingClose_ = Both(std::move(pendingClose_), std::move(isClicked));
  running_ = StartRoutine(StartToClose(pendingClose_, isCoinPopUp));
}

engine::Routine IncentivePopUp::StartToClose(engine::YesNo isClicked, bool isCoinPopUp) {
  fade_ = StartRoutine(Actions::FadeTo(engine::Ref<engine::Graphic>(panel), 0, kStep));
  engine::Ref<engine::GameObject> box = isCoinPopUp ? coinPopUpBox : popUpBox;
  co_yield Actions::ZoomTo(box, kOvershoot, kStep);
  co_yield Actions::ZoomTo(box, kGone, kStep);
  canvas->gameObject()->Activate(false);
  isOpen = false;
  pendingClose_ = nullptr;
  if (isClicked) isClicked(true);
  if (showedCharacter) engine::Destroy(showedCharacter);
}

void IncentivePopUp::ActiveCharacterHolder() {
  if (characterHolder) characterHolder->Activate(true);
  if (detailsText) detailsText->gameObject()->Activate(false);
}
