/*
 * Shows one shared box, either a question with up to two buttons or the revive panel, and reports
 * the answer through callbacks. The two open methods store the callbacks; Submit and Cancel play a
 * click and normally hand the matching one to Close, which hides the box and then calls it.
 * Opening and closing a question may run as coroutines across frames. The counter opens_ lets a
 * closing animation notice that a newer box has taken its place.
 */
#include "game/ui/pop_up.h"

#include "engine/core/log.h"
#include "game/foundation/actions.h"
#include "game/services/sound_manager.h"

namespace {

// The box's resting scale; the opening zoom passes through kOvershoot before settling here.
const engine::Vector3 kFull{1, 1, 0};

void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance.TryGet()) sound->PlaySound(sound->button);
}

}  // namespace

VESKO_REGISTER(PopUp, "PopUp", [](auto& t) {
  t.Field("canvas", &PopUp::canvas);
  t.Field("panel", &PopUp::panel);
  t.Field("popUpBox", &PopUp::popUpBox);
  t.Field("revivePopUp", &PopUp::revivePopUp);
  t.Field("reviveSliceImage", &PopUp::reviveSliceImage);
  t.Field("submit", &PopUp::submit);
  t.Field("cancel", &PopUp::cancel);
  t.Field("submitTextValue", &PopUp::submitTextValue);
  t.Field("cancelTextValue", &PopUp::cancelTextValue);
  t.Field("titleTextValue", &PopUp::titleTextValue);
  t.Field("detailsTextValue", &PopUp::detailsTextValue);
  t.Method("Submit", &PopUp::Submit);
  t.Method("Cancel", &PopUp::Cancel);
})

void PopUp::Awake() {
  if (Instance) return;  // a second pop-up leaves the live one and its own canvas alone
  Instance = this;
  if (canvas) canvas->gameObject()->SetActive(false);
}

void PopUp::Start() {
  if (const char* missing = MissingPart()) {
    engine::Log::Error("PopUp on '" + gameObject()->name + "': no " + missing + "; the pop-up cannot open");
    SetEnabled(false);
  }
}

// Returns the name of the first unset part, or null when all are there. The names are string
// literals, so the pointer stays valid. reviveSliceImage is not required.
const char* PopUp::MissingPart() const {
  if (!canvas) return "canvas";
  if (!panel) return "panel";
  if (!popUpBox) return "popUpBox";
  if (!revivePopUp) return "revivePopUp";
  if (!submit) return "submit";
  if (!cancel) return "cancel";
  if (!submitTextValue) return "submitTextValue";
  if (!cancelTextValue) return "cancelTextValue";
  if (!titleTextValue) return "titleTextValue";
  if (!detailsTextValue) return "detailsTextValue";
  return nullptr;
}

// Repeated on every open and close because a disabled component can still be called directly, and
// a part may have gone since Start.
bool PopUp::Ready(const char* what) const {
  if (const char* missing = MissingPart()) {
    engine::Log::Error("PopUp on '" + gameObject()->name + "': " + what + " refused, no " + missing);
    return false;
  }
  return true;
}

void PopUp::Open(const std::string& title, const std::string& details, const std::string& submitText,
                 const std::string& cancelText, bool noAnimation, engine::YesNo onSubmit, engine::YesNo onCancel) {
  if (!Ready("Open")) return;
  // Raised on every opening, so that a close still animating sees a different number and leaves
  // the new box up.
  ++opens_;
  revivePopUp->SetActive(false);
  popUpBox->SetActive(true);
  isSubmitClicked = std::move(onSubmit);
  isCancelClicked = std::move(onCancel);
  titleTextValue->text = title;
  detailsTextValue->text = details;
  cancelAnimation = noAnimation;
  // Both buttons are hidden first so none remains from the previous question; an empty text keeps
  // its button hidden. "OK" with "" shows the submit button alone.
  submit->SetActive(false);
  cancel->SetActive(false);
  if (!submitText.empty()) {
    submitTextValue->text = submitText;
    submit->SetActive(true);
  }
  if (!cancelText.empty()) {
    cancelTextValue->text = cancelText;
    cancel->SetActive(true);
  }
  if (cancelAnimation) {
    canvas->gameObject()->SetActive(true);
    panel->color.a = kDimmerAlpha;
    popUpBox->transform()->SetLocalScale(kFull);
    isOpen = true;
  } else {
    StartCoroutine(OpenRoutine());
  }
}

engine::Routine PopUp::OpenRoutine() {
  canvas->gameObject()->SetActive(true);
  // Started on its own so the dimming runs alongside the zoom; yielding it here would make the
  // zoom wait for it.
  StartCoroutine(Actions::FadeTo(engine::Ref<engine::Graphic>(panel), kDimmerAlpha, kStep));
  popUpBox->transform()->SetLocalScale(kGone);
  co_yield Actions::ZoomTo(popUpBox, kOvershoot, kStep);
  StartCoroutine(Actions::ZoomTo(popUpBox, kFull, kStep));
  // Set once the overshoot zoom is done, without waiting for the box to settle to its full scale.
  isOpen = true;
}

void PopUp::OpenRevivePopUp(engine::YesNo onSubmit, engine::YesNo onCancel) {
  if (!Ready("OpenRevivePopUp")) return;
  ++opens_;
  popUpBox->SetActive(false);
  canvas->gameObject()->SetActive(true);
  revivePopUp->SetActive(true);
  isSubmitClicked = std::move(onSubmit);
  isCancelClicked = std::move(onCancel);
  isOpen = true;
}

void PopUp::Close(engine::YesNo isClicked) {
  if (!Ready("Close")) return;
  // The revive panel has no closing animation: it is hidden and answered within this call, while a
  // question goes through CloseRoutine.
  if (!revivePopUp->activeSelf()) {
    StartCoroutine(CloseRoutine(std::move(isClicked)));
    return;
  }
  revivePopUp->SetActive(false);
  canvas->gameObject()->SetActive(false);
  isOpen = false;
  // Called last, so a callback that opens a box again is not undone by the lines above.
  if (isClicked) isClicked(true);
}

engine::Routine PopUp::CloseRoutine(engine::YesNo isClicked) {
  // If this close starts at 4 and a box opens meanwhile, opens_ is 5 at the end and the canvas
  // stays up.
  const uint64_t opensAtStart = opens_;
  StartCoroutine(Actions::FadeTo(engine::Ref<engine::Graphic>(panel), 0, kStep));
  // Yielding both zooms in turn makes the box swell first and then shrink away, two steps of kStep
  // in all.
  co_yield Actions::ZoomTo(popUpBox, kOvershoot, kStep);
  co_yield Actions::ZoomTo(popUpBox, kGone, kStep);
  // A box opened while this one was going stays up; the caller still hears that its close ended.
  if (opens_ == opensAtStart) {
    canvas->gameObject()->SetActive(false);
    isOpen = false;
  }
  if (isClicked) isClicked(true);
}

void PopUp::Submit() {
  PlayClick();
  // Without animation the answer is delivered before the close starts; otherwise it is handed to
  // Close and arrives once the box is gone.
  if (cancelAnimation) {
    // Copied first: the callback may open the pop-up again and replace what is stored.
    engine::YesNo onSubmit = isSubmitClicked;
    if (onSubmit) onSubmit(true);
    // Passes no callback because the answer has already been given and would otherwise be
    // delivered twice.
    Close(nullptr);
  } else {
    Close(isSubmitClicked);
  }
}

void PopUp::Cancel() {
  PlayClick();
  // The cancel callback also receives true, so the argument does not tell the two answers apart;
  // which callback runs does.
  Close(isCancelClicked);
}
