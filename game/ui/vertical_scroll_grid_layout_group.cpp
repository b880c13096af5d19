/*
 * Builds a vertically scrolling grid under its own object: a stretched holder with a grid layout,
 * set as the content of the scroll view if there is one. CreatePanels works only while scrollPanel
 * is empty, so repeated calls do not build a second holder, and MoveTo does nothing until
 * scrollPanel is set.
 */
#include "game/ui/vertical_scroll_grid_layout_group.h"

#include "engine/ui/graphics.h"
#include "engine/ui/layout_group.h"
#include "game/ui/scroll_rect_extended.h"

VESKO_REGISTER(VerticalScrollGridLayoutGroup, "VerticalScrollGridLayoutGroup", [](auto& t) {
  t.Field("scrollPanel", &VerticalScrollGridLayoutGroup::scrollPanel);
  t.Field("putItemsUnderThisObject", &VerticalScrollGridLayoutGroup::putItemsUnderThisObject);
})

void VerticalScrollGridLayoutGroup::CreatePanels() {
  if (scrollPanel) return;
  auto* own = gameObject()->Find<engine::RectTransform>();
  if (!own) own = gameObject()->Add<engine::RectTransform>();
  own->Stretch();
  transform()->SetLocalPosition({0, 0, 0});
  if (!transform()->Find("PutItemsUnderThisObject")) {
    engine::GameObject* holder = engine::GameObject::Create("PutItemsUnderThisObject");
    holder->transform()->SetParent(transform(), false);
    auto* rect = holder->Add<engine::RectTransform>();
    rect->Stretch();
    // With the pivot at the top centre, a change of the holder's height extends it downwards and
    // leaves its upper edge in place.
    rect->pivot = {0.5f, 1};
    holder->transform()->SetLocalScale({1, 1, 1});
    holder->transform()->SetLocalPosition({0, 0, 0});
    holder->Add<engine::GridLayoutGroup>()->childAlignment = engine::TextAnchor::UpperCenter;
    scrollPanel = rect;
    putItemsUnderThisObject = holder;
  }
  if (auto* view = gameObject()->Find<engine::ScrollView>()) {
    view->horizontal = false;
    view->content = scrollPanel;
  }
  if (auto* background = gameObject()->Find<engine::Image>()) background->color = engine::Color(0, 0, 0, 0.3f);
}

void VerticalScrollGridLayoutGroup::MoveTo(engine::GameObject* item) {
  if (!item || !scrollPanel) return;
  engine::Transform* holder = scrollPanel->transform();
  // Shifting the holder by the item's negated y brings the item level with the parent's origin: an
  // item at y -240 puts the holder at y 240. The holder's x is kept, as the list scrolls only
  // vertically.
  holder->SetLocalPosition({holder->localPosition().x, -item->transform()->localPosition().y, 0});
}
