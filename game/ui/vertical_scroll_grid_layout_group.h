#pragma once
// A vertical grid in a scroll view: its items are the children of the item holder, laid out by a grid
// whose children hang from the top centre; MoveTo brings an item to the top edge of the view.
#include "engine/core/registry.h"
#include "engine/ui/rect_transform.h"

class VerticalScrollGridLayoutGroup : public engine::Component {
  VESKO_COMPONENT(VerticalScrollGridLayoutGroup, engine::Component)
 public:
  engine::Ref<engine::RectTransform> scrollPanel;
  engine::Ref<engine::GameObject> putItemsUnderThisObject;

  // The grid's set-up on an object that has none yet: the item holder with its grid, the scroll view
  // pointed at it, and the see-through background.
  void CreatePanels();
  // The holder's top at the item: (its x, -item's y, 0).
  void MoveTo(engine::GameObject* item);
};
