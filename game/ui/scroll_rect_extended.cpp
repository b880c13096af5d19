/*
 * Decides once per drag whether the view or its ancestors handle it. OnBeginDrag sets
 * routeToParent from the first movement, OnDrag and OnEndDrag follow that choice, and the end
 * clears it.
 */
#include "game/ui/scroll_rect_extended.h"

#include <cmath>
#include <vector>

#include "engine/core/world.h"

VESKO_REGISTER(ScrollRectExtended, "ScrollRectExtended", [](auto&) {})

template <class I, class F>
void ScrollRectExtended::DoForParents(F&& call) {
  for (engine::Transform* t = transform()->parent(); t; t = t->parent()) {
    std::vector<engine::Ref<engine::Component>> handlers;  // a handler may change the components
    for (const auto& c : t->gameObject()->components())
      if (dynamic_cast<I*>(c.get()) && c->IsEnabledAndActive()) handlers.emplace_back(c.get());
    // An earlier handler may have destroyed or disabled a later one, so each is checked again just
    // before its call.
    for (const engine::Ref<engine::Component>& ref : handlers)
      if (engine::Component* c = ref.TryGet(); c && c->IsEnabledAndActive())
        engine::World::Guard(c, "drag handed on", [&] { call(dynamic_cast<I*>(c)); });
  }
}

// The direction is not known yet, so the ancestors and this view both get ready.
void ScrollRectExtended::OnInitializePotentialDrag(engine::PointerEvent& e) {
  DoForParents<engine::DragReadyReceiver>([&](engine::DragReadyReceiver* h) { h->OnInitializePotentialDrag(e); });
  ScrollView::OnInitializePotentialDrag(e);
}

void ScrollRectExtended::OnBeginDrag(engine::PointerEvent& e) {
  const float dx = std::fabs(e.delta.x), dy = std::fabs(e.delta.y);
  // With horizontal off, a delta of (8, 3) goes to the parents and (3, 8) stays. An exact diagonal
  // stays here too.
  routeToParent = (!horizontal && dx > dy) || (!vertical && dx < dy);
  if (routeToParent)
    DoForParents<engine::DragBeginReceiver>([&](engine::DragBeginReceiver* h) { h->OnBeginDrag(e); });
  else
    ScrollView::OnBeginDrag(e);
}

void ScrollRectExtended::OnDrag(engine::PointerEvent& e) {
  if (routeToParent)
    DoForParents<engine::DragReceiver>([&](engine::DragReceiver* h) { h->OnDrag(e); });
  else
    ScrollView::OnDrag(e);
}

void ScrollRectExtended::OnEndDrag(engine::PointerEvent& e) {
  if (routeToParent)
    DoForParents<engine::DragEndReceiver>([&](engine::DragEndReceiver* h) { h->OnEndDrag(e); });
  else
    ScrollView::OnEndDrag(e);
  // Cleared last, because the flag picks who receives the end event.
  routeToParent = false;
}
