#pragma once
// A scroll view: dragging moves its content rectangle on the axes it scrolls; released, the content
// coasts to a stop (inertia) and, with springy edges, is pulled back inside the view when it was dragged
// past an edge. Edges may also be open (nothing holds the content) or hard (it never leaves).
//
// The drag handlers are virtual so a view can route some drags elsewhere (the game's nested scroll views
// hand cross-axis drags to their ancestors). The coasting and the pull-back run in the after-frame step
// on scaled frame time, so they slow down with the game's time scale like every other ease.
#include <array>

#include "engine/core/registry.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// What the content does at the view's edges: springs back when dragged past them, stops at them, or
// goes on freely.
enum class ScrollEdges { Springy, Hard, Open };
constexpr auto FieldEnumValues(ScrollEdges) { return std::array{0, 1, 2}; }

class ScrollView : public Component,
                   public DragReadyReceiver,
                   public DragBeginReceiver,
                   public DragReceiver,
                   public DragEndReceiver {
  VESKO_COMPONENT(ScrollView, Component)
 public:
  Ref<RectTransform> content;
  bool horizontal = true;
  bool vertical = true;
  ScrollEdges edges = ScrollEdges::Springy;
  // Seconds the pull-back from past an edge takes, roughly.
  float elasticity = 0.1f;
  bool inertia = true;
  // The share of the coasting speed left after one second.
  float decelerationRate = 0.135f;
  // Canvas units per second while coasting.
  vec2 velocity{0};

  void OnInitializePotentialDrag(PointerEvent& e) override;
  void OnBeginDrag(PointerEvent& e) override;
  void OnDrag(PointerEvent& e) override;
  void OnEndDrag(PointerEvent& e) override;
  void OnAfterFrame() override;
  void OnDisabled() override;

  bool IsDragging() const { return dragging_; }
  // How far the content must move, in canvas units, to sit inside the view (0 on an axis that fits).
  vec2 OutOfBounds() const;

 private:
  bool Ready();
  float PixelsPerUnit() const;
  void SetContentPosition(vec2 position);

  bool dragging_ = false;
  vec2 pointerStart_{0};  // screen pixels where the drag began
  vec2 contentStart_{0};  // the content's anchored position then
  vec2 previous_{0};      // the content's anchored position at the last after-frame step
};

}  // namespace engine
