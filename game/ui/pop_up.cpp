/*
 * Shows one of two boxes on a shared canvas: a general box with texts and up to two buttons, or
 * the revive box. Opening stores the two callbacks; Submit and Cancel pass the matching one to
 * Close, which calls it once the box is gone. A counter of openings lets a closing animation
 * notice that a new box has come up meanwhile. Each public opening or closing call first checks
 * that the needed parts exist.
 */
#include "game/ui/pop_up.h"

#include "engine/core/log.h"
#include "game/foundation/actions.h"
#include "game/services/sound_manager.h"

namespace {

const engine::vec3 kFull{1, 1, 0};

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

void PopUp::OnWake() {
  if (Instance) return;  // a second pop-up leaves the live one and its own canvas alone
  Instance = this;
  if (canvas) canvas->gameObject()->Activate(false);
}

void PopUp::OnFirstFrame() {
  if (const char* missing = MissingPart()) {
    Report(engine::LogLevel::Error, std::string("no ") + missing + "; the pop-up cannot open");
    SetEnabled(false);
  }
}

// Returns the first missing part in this order, or null when all are there. Without panel and
// cancel it gives "panel". The revive slice image is not among the required parts.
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

bool PopUp::Ready(const char* what) const {
  // Checked on each call, since Open can come before the first frame or after a part has been
  // destroyed.
  if (const char* missing = MissingPart()) {
    Report(engine::LogLevel::Error, std::string(what) + " refused, no " + missing);
    return false;
  }
  return true;
}

void PopUp::Open(const std::string& title, const std::string& details, const std::string& submitText,
                 const std::string& cancelText, bool noAnimation, engine::YesNo onSubmit, engine::YesNo onCancel) {
  if (!Ready("Open")) return;
  // Tells a running CloseRoutine that the canvas is in use again.
  ++opens_;
  revivePopUp->Activate(false);
  popUpBox->Activate(true);
  // Callbacks of an earlier box are replaced without being called.
  isSubmitClicked = std::move(onSubmit);
  isCancelClicked = std::move(onCancel);
  titleTextValue->text = title;
  detailsTextValue->text = details;
  cancelAnimation = noAnimation;
  // Both buttons start hidden, as an earlier box may have left them on. An empty text keeps its
  // button hidden, so "" for submit and "OK" for cancel gives a single button.
  submit->Activate(false);
  cancel->Activate(false);
  if (!submitText.empty()) {
    submitTextValue->text = submitText;
    submit->Activate(true);
  }
  if (!cancelText.empty()) {
    cancelTextValue->text = cancelText;
    cancel->Activate(true);
  }
  if (cancelAnimation) {
    canvas->gameObject()->Activate(true);
    // Alpha and scale are set by hand because the last closing animation left the panel clear and
    // the box shrunk.
    panel->color.a = kDimmerAlpha;
    popUpBox->transform()->SetLocalScale(kFull);
    isOpen = true;
  } else {
    StartRoutine(OpenRoutine());
  }
}

engine::Routine PopUp::OpenRoutine() {
  canvas->gameObject()->Activate(true);
  StartRoutine(Actions::FadeTo(engine::Ref<engine::Graphic>(panel), kDimmerAlpha, kStep));
  popUpBox->transform()->SetLocalScale(kGone);
  co_yield Actions::ZoomTo(popUpBox, kOvershoot, kStep);
  StartRoutine(Actions::ZoomTo(popUpBox, kFull, kStep));
  // Set after the zoom to the overshoot, so isOpen is still false during that first step; the
  // settling to full size runs on by itself.
  isOpen = true;
}

void PopUp::OpenRevivePopUp(engine::YesNo onSubmit, engine::YesNo onCancel) {
  if (!Ready("OpenRevivePopUp")) return;
  ++opens_;
  // The two boxes share the canvas and the callbacks, so the general one is hidden first.
  popUpBox->Activate(false);
  canvas->gameObject()->Activate(true);
  revivePopUp->Activate(true);
  isSubmitClicked = std::move(onSubmit);
  isCancelClicked = std::move(onCancel);
  isOpen = true;
}

void PopUp::Close(engine::YesNo isClicked) {
  if (!Ready("Close")) return;
  // The revive box's own active state tells which box is up, which is why Open switches it off.
  // The revive box closes at once, without animation.
  if (!revivePopUp->IsActivated()) {
    StartRoutine(CloseRoutine(std::move(isClicked)));
    return;
  }
  revivePopUp->Activate(false);
  canvas->gameObject()->Activate(false);
  isOpen = false;
  // The argument is true for cancel as well; the choice of callback tells which button was
  // pressed. It runs last, so it finds the pop-up closed and may open it again.
  if (isClicked) isClicked(true);
}

engine::Routine PopUp::CloseRoutine(engine::YesNo isClicked) {
  // If the count is 3 here and an Open raises it to 4 during the zooms, the test below fails and
  // the canvas stays on.
  const uint64_t opensAtStart = opens_;
  StartRoutine(Actions::FadeTo(engine::Ref<engine::Graphic>(panel), 0, kStep));
  co_yield Actions::ZoomTo(popUpBox, kOvershoot, kStep);
  co_yield Actions::ZoomTo(popUpBox, kGone, kStep);
  // A box opened while this one was going stays up; the caller still hears that its close ended.
  if (opens_ == opensAtStart) {
    canvas->gameObject()->Activate(false);
    isOpen = false;
  }
  // Runs after the canvas is switched off, so a callback that captures the screen does not catch
  // this box.
  if (isClicked) isClicked(true);
}

void PopUp::Submit() {
  PlayClick();
  if (cancelAnimation) {
    // Copied first: the callback may open the pop-up again and replace what is stored.
    engine::YesNo onSubmit = isSubmitClicked;
    // Called while the box is still up. Close then gets null, so that the callback does not run a
    // second time.
    if (onSubmit) onSubmit(true);
    Close(nullptr);
  } else {
    Close(isSubmitClicked);
  }
}

void PopUp::Cancel() {
  PlayClick();
  // Unlike Submit, this has no branch for boxes without animation: the cancel callback runs
  // through Close in both cases.
  Close(isCancelClicked);
}
