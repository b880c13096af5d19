#include "game/gameplay/point_pop_up_view.h"

VESKO_REGISTER(PointPopUpView, "PointPopUpView", [](auto& t) {
  t.Field("text", &PointPopUpView::text);
  t.Field("anim", &PointPopUpView::anim);
  t.Method("Disable", &PointPopUpView::Disable);
})

void PointPopUpView::Disable() { gameObject()->Activate(false); }

bool PointPopUpView::IsPlaying() const {
  engine::Animator* a = anim.TryGet();
  if (!a || !a->IsEnabledAndActive()) return false;
  return !a->CurrentStateName().empty() && a->CurrentNormalizedTime() < 1;
}

void PointPopUpView::Replay() {
  engine::Animator* a = anim.TryGet();
  if (!a) return;
  // One clip, one state: replaying the state playing restarts the clip.
  std::string state = a->CurrentStateName();
  if (!state.empty()) a->Play(state);
}
