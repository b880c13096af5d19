#pragma once
// The game's scroll view: a drag across the axis on which it cannot scroll goes to the drag handlers of
// its ancestors instead, so a list can sit inside another scroll view that scrolls the other way.
#include "engine/ui/scroll_view.h"

class ScrollRectExtended : public engine::ScrollView {
  VESKO_COMPONENT(ScrollRectExtended, engine::ScrollView)
 public:
  void OnInitializePotentialDrag(engine::PointerEvent& e) override;
  void OnBeginDrag(engine::PointerEvent& e) override;
  void OnEndDrag(engine::PointerEvent& e) override;
  void OnDrag(engine::PointerEvent& e) override;

  bool IsRoutingToParent() const { return routeToParent; }

 private:
  // Every handler of kind I on every ancestor, the nearest first.
  template <class I, class F>
  void DoForParents(F&& call);

  bool routeToParent = false;
};
