/*
 * Runs a horizontal strip of items that settles on the one nearest its centre. Create can build
 * the strip in code; OnFirstFrame then spaces the items and measures the step between them. In
 * each frame CheckFocus updates the focus, the items' distances from the centre are measured, and
 * the items are hidden, shown, scaled and reported. Last, unless a drag is on, the panel eases
 * towards the item in minItemNum. The handlers raised on the way may change the list, so sizes and
 * references are checked again after them.
 */
#include "game/ui/scroll_rect_snap.h"

#include <cmath>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/graphics.h"
#include "engine/ui/scroll_view.h"
#include "game/ui/snap_list.h"

using engine::vec3;

VESKO_REGISTER(ScrollRectSnap, "ScrollRectSnap", [](auto& t) {
  t.Field("itemHolderRectTransform", &ScrollRectSnap::itemHolderRectTransform);
  t.Field("scrollPanel", &ScrollRectSnap::scrollPanel);
  t.Field("items", &ScrollRectSnap::items);
  t.Field("padding", &ScrollRectSnap::padding);
  t.Field("selectedItemZposition", &ScrollRectSnap::selectedItemZposition);
  t.Field("selectedSize", &ScrollRectSnap::selectedSize);
  t.Field("rotateSpeed", &ScrollRectSnap::rotateSpeed);
  t.Field("alwaysInFocus", &ScrollRectSnap::alwaysInFocus);
  t.Field("isFocus", &ScrollRectSnap::isFocus);
  t.Field("lastSelectedItem", &ScrollRectSnap::lastSelectedItem);
  t.Field("offsetToHideItems", &ScrollRectSnap::offsetToHideItems);
  t.Method("BeginDrag", &ScrollRectSnap::BeginDrag);
  t.Method("EndDrag", &ScrollRectSnap::EndDrag);
})

ScrollRectSnap* ScrollRectSnap::Create(const std::vector<engine::GameObject*>& items, engine::Canvas* canvas,
                                       const vec3& itemHolderSize) {
  if (!canvas) {
    engine::Log::Error("ScrollRectSnap.Create: no canvas to build the strip under");
    return nullptr;
  }
  engine::GameObject* holder = engine::GameObject::Create("ItemHolder");
  holder->transform()->SetParent(canvas->transform(), false);
  holder->transform()->SetLocalPosition({0, 0, 0});
  holder->transform()->SetLocalScale(itemHolderSize);

  // Made on the canvas and then moved under the holder keeping its place, so it does not take the
  // holder's scale.
  engine::GameObject* panel = engine::GameObject::Create("ScrollPanel");
  panel->transform()->SetParent(canvas->transform(), false);
  panel->transform()->SetLocalScale({1, 1, 1});
  panel->transform()->SetParent(holder->transform());
  panel->transform()->SetLocalPosition({0, 0, 0});

  std::vector<engine::Ref<engine::GameObject>> copies;
  copies.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // A missing template leaves no gap: A, null, C become items 0 and 1, so an index into the
    // strip can differ from the index in the caller's list.
    if (!items[i]) {
      engine::Log::Error("ScrollRectSnap.Create: item template " + std::to_string(i) + " is missing; left out");
      continue;
    }
    engine::GameObject* copy = engine::Spawn(items[i]);
    copy->name = items[i]->name;
    copy->transform()->SetParent(panel->transform(), false);
    copy->transform()->SetLocalScale({1, 1, 1});
    // The copies all lie on one spot until SetPadding spreads them in OnFirstFrame.
    copy->transform()->SetLocalPosition({0, 0, 0});
    copies.emplace_back(copy);
  }

  auto* holderRect = holder->Add<engine::RectTransform>();
  // Anchored to the parent's corners with zero offsets, the holder fills the canvas rectangle.
  holderRect->anchorMin = {0, 0};
  holderRect->anchorMax = {1, 1};
  holderRect->SetOffsetMin({0, 0});
  holderRect->SetOffsetMax({0, 0});
  auto* panelRect = panel->Add<engine::RectTransform>();
  panelRect->anchorMin = panelRect->anchorMax = {0.5f, 0.5f};

  auto* view = holder->Add<engine::ScrollView>();
  view->content = panelRect;
  view->edges = engine::ScrollEdges::Open;
  view->vertical = false;
  // Invisible, but it takes the presses that drag the strip.
  auto* surface = holder->Add<engine::Image>();
  surface->color.a = 0;

  // These fields have to be set before OnFirstFrame, which disables a strip that has no
  // scrollPanel.
  auto* strip = holder->Add<ScrollRectSnap>();
  strip->scrollPanel = panelRect;
  strip->items = std::move(copies);
  strip->itemHolderRectTransform = holderRect;
  return strip;
}

void ScrollRectSnap::OnFirstFrame() {
  if (!scrollPanel) {
    ReportOnce("scrollPanel", engine::LogLevel::Error, "no content to move (scrollPanel); the strip stays still");
    SetEnabled(false);
    return;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) {
      ReportOnce("items", engine::LogLevel::Error, "item " + std::to_string(i) + " is missing; the strip stays still");
      SetEnabled(false);
      return;
    }
  }
  // Must come before the step is measured, as it puts the items in their places.
  SetPadding();
  // A missing scroll view costs only the dragging, so the strip stays enabled and can still snap.
  if (auto* view = gameObject()->Find<engine::ScrollView>())
    view->decelerationRate = 0;
  else
    ReportOnce("scroll view", engine::LogLevel::Warning, "no scroll view on the strip; it cannot be dragged");
  distance.assign(items.size(), 0.f);
  // The two items are checked again because OnInitialized handlers have run since the loop above.
  // With fewer than two items the step is 0 and the panel rests at 0.
  itemDistance = items.size() >= 2 && items[0] && items[1] ? SnapList::ItemStep(items[0].Get(), items[1].Get(), 0) : 0;
}

// Item 0 stays put and the others are placed from 0: padding (200, 0) puts items 1 and 2 at x 200
// and 400. The vertical part is added to the height an item already has, so with a padding.y other
// than 0 a second call would raise the items again.
void ScrollRectSnap::SetPadding() {
  engine::vec2 at(0);
  for (size_t e = 1; e < items.size(); ++e) {
    at += padding;
    engine::GameObject* item = items[e].TryGet();
    // The offset has already advanced, so a missing item still takes up its place in the row.
    if (!item) continue;
    const vec3 p = item->transform()->localPosition();
    item->transform()->SetLocalPosition({at.x, at.y + p.y, 0});
  }
  if (OnInitialized.HasHandlers()) OnInitialized.Raise();
}

void ScrollRectSnap::BeginDrag() { isDragging = true; }

void ScrollRectSnap::EndDrag() { isDragging = false; }

void ScrollRectSnap::OnBeginDrag(engine::PointerEvent&) { isDragging = true; }

void ScrollRectSnap::OnEndDrag(engine::PointerEvent&) { isDragging = false; }

void ScrollRectSnap::Rotate(engine::GameObject* g) {
  if (!g) return;
  // Scaled by the frame's length, so the speed does not depend on the frame rate: rotateSpeed 90
  // over a frame of 0.02 turns 1.8 degrees.
  const float degrees = rotateSpeed * engine::FrameClock().frameTime;
  // The strip's up, read as an axis of g's own.
  const engine::quat turn = engine::math::AngleAxis(degrees, transform()->up());
  g->transform()->SetLocalRotation(g->transform()->localRotation() * turn);
}

void ScrollRectSnap::CheckFocus() {
  const bool pressed = engine::Input::PointerPressed(0);
  std::vector<engine::Graphic*> hits;
  if (pressed) {
    hits = engine::EventSystem::RaycastAll(engine::vec2(engine::Input::PointerPosition()));
    for (const engine::Graphic* hit : hits) {
      if (hit->gameObject() != gameObject()) continue;
      if (OnPanelSelect.HasHandlers()) {
        // Forgetting the last selection lets OnFrame report the centred item again, even if it is
        // the same one as before.
        lastSelectedItem.Reset();
        lastDeselctedItem.Reset();
        OnPanelSelect.Raise();
      }
      // A press that hits the strip's own object leaves isFocus as it was.
      return;
    }
  }
  if (alwaysInFocus) return;
  // Without alwaysInFocus, focus lasts only for frames in which a press lands on some graphic; a
  // frame without a press drops it.
  isFocus = pressed && !hits.empty();
}

bool ScrollRectSnap::IsOutOfScreen(const engine::GameObject* item) const {
  return SnapList::IsOutOfScreen(item, offsetToHideItems);
}

void ScrollRectSnap::LerpToItem(float position) {
  if (scrollPanel) SnapList::EaseAnchored(scrollPanel->gameObject(), 0, position, SnapList::Share(20));
}

void ScrollRectSnap::OnFrame() {
  CheckFocus();
  // Checked after CheckFocus, whose handlers may have destroyed an item, and before the distances,
  // which need every item alive.
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) {
      ReportOnce("destroyed", engine::LogLevel::Warning,
                 "item " + std::to_string(i) + " was destroyed; the strip stops");
      return;
    }
  }
  // The list may have grown or shrunk since the last frame.
  distance.resize(items.size());
  const float here = engine::CanvasRectOf(gameObject()).center().x;
  for (size_t i = 0; i < items.size(); ++i)
    distance[i] = std::fabs(here - engine::CanvasRectOf(items[i].Get()).center().x);
  const float m = SnapList::Nearest(distance);
  // Items tied at the nearest all count as centred; only the last of them is the choice that is reported.
  int chosen = -1;
  // Distances 120, 5, 5 give chosen = 2: items 1 and 2 both grow, but only item 2 is reported and
  // ends up in minItemNum. Without focus nothing is chosen, all items visited shrink, and
  // minItemNum keeps its last value.
  if (isFocus)
    for (size_t i = 0; i < distance.size(); ++i)
      if (distance[i] == m) chosen = static_cast<int>(i);
  const float t = SnapList::Share(20);
  // A handler may change the list: it is read afresh at every item.
  for (size_t i = 0; i < items.size() && i < distance.size(); ++i) {
    engine::GameObject* item = items[i].TryGet();
    if (!item) return;
    const bool off = IsOutOfScreen(item);
    // Three items that leave the screen together take three frames to hide, and the panel is not
    // eased in those frames.
    if (off && item->IsActivated()) {
      // One item hidden a frame; the rest of the step waits for the next one.
      item->Activate(false);
      return;
    }
    if (!off && !item->IsActivated()) item->Activate(true);
    if (isFocus && distance[i] == m) {
      minItemNum = static_cast<int>(i);
      SnapList::EaseScale(item, selectedSize, t);
      if (static_cast<int>(i) == chosen && OnSelect.HasHandlers() && lastSelectedItem.TryGet() != item) {
        // Stored before the event, so a handler already sees the new selection. It is stored only
        // when someone listens, so a handler added later is still told of the item centred at that
        // time.
        lastSelectedItem = item;
        OnSelect.Raise(item);
      }
    } else {
      SnapList::EaseScale(item, 0.5f, t);
      // Raised in every frame for an item that is not centred, not only on a change, so handlers
      // must bear repeats.
      if (OnDeselect.HasHandlers()) OnDeselect.Raise(item);
    }
  }
  // Moving the panel back by whole steps centres the choice: a step of 200 and item 2 give a
  // target of -400.
  if (!isDragging) LerpToItem(static_cast<float>(-(itemDistance * minItemNum)));
}
