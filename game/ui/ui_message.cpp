/*
 * Keeps one message on screen at a time: Show puts it up and starts the timer, and OnFrame
 * advances the timer and hides the message when it has run out.
 */
#include "game/ui/ui_message.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"

namespace {
constexpr float kDisplaySeconds = 3;
}

VESKO_REGISTER(UIMessage, "UIMessage", [](auto& t) {
  t.Field("emptyCartWarning", &UIMessage::emptyCartWarning);
  t.Method("Show", &UIMessage::Show);
})

void UIMessage::OnWake() {
  if (!Instance) Instance = this;
}

void UIMessage::Show(engine::Ref<engine::GameObject> g) {
  if (!g) {
    Report(engine::LogLevel::Error, "Show was given no message object");
    return;
  }
  // A replaced message would otherwise stay on screen for good: nothing tracks it any more.
  if (isShowing && currentMessageOb && currentMessageOb != g) currentMessageOb->Activate(false);
  currentMessageOb = g;
  g->Activate(true);
  // Showing the same object again gives it the full time once more.
  dt = 0;
  isShowing = true;
}

void UIMessage::OnFrame() {
  if (!isShowing) return;
  if (dt < 1) {
    // dt is a fraction, not seconds: a 0.02 s frame adds about 0.0067, so 1 is reached after some
    // 150 frames. The hiding happens on the frame after that.
    dt += engine::FrameClock().frameTime / kDisplaySeconds;
  } else {
    isShowing = false;
    if (currentMessageOb) currentMessageOb->Activate(false);
  }
}
