/*
 * Lays the holder's active children out at a fixed spacing, then each frame picks the one nearest
 * the centre marker and eases scales and content toward it. Initialize collects the items, places
 * them and measures the step between the first two, in that order, since each stage reads what the
 * last one left. OnFrame works only while initializeDone holds, except for laying out again after
 * a change of spacing or axis, and for Bend. A drag holds back the content's ease, and a running
 * tap tween holds back reports of passing items. Index fields refer to places in `items`, so they
 * follow the holder's child order.
 */
#include "game/ui/scroll_snap_layout_group.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphics.h"
#include "game/ui/scroll_rect_extended.h"
#include "game/ui/snap_list.h"

using engine::vec3;

VESKO_REGISTER(ScrollSnapLayoutGroup, "ScrollSnapLayoutGroup", [](auto& t) {
  t.Field("scrollType", &ScrollSnapLayoutGroup::scrollType);
  t.Field("circular", &ScrollSnapLayoutGroup::circular);
  t.Field("rightCircular", &ScrollSnapLayoutGroup::rightCircular);
  t.Field("curveAmount", &ScrollSnapLayoutGroup::curveAmount);
  t.Field("items", &ScrollSnapLayoutGroup::items);
  t.Field("spacing", &ScrollSnapLayoutGroup::spacing);
  t.Field("selectedSize", &ScrollSnapLayoutGroup::selectedSize);
  t.Field("deselectedSize", &ScrollSnapLayoutGroup::deselectedSize);
  t.Field("offsetToHideItems", &ScrollSnapLayoutGroup::offsetToHideItems);
  t.Field("scrollPanel", &ScrollSnapLayoutGroup::scrollPanel);
  t.Field("centerTransform", &ScrollSnapLayoutGroup::centerTransform);
  t.Field("putItemsUnderThisObject", &ScrollSnapLayoutGroup::putItemsUnderThisObject);
  t.Field("CURRENT_ITEM_IND", &ScrollSnapLayoutGroup::CURRENT_ITEM_IND);
  t.Method("Tap", &ScrollSnapLayoutGroup::Tap);
})

namespace {

using SnapList::Anchored;
using SnapList::SetAnchored;

// The result indexes position vectors: 1 (y) for Verical, 0 (x) for every other value.
int AxisOf(ScrollSnapLayoutGroup::ScrollType type) { return type == ScrollSnapLayoutGroup::ScrollType::Verical ? 1 : 0; }

}  // namespace

void ScrollSnapLayoutGroup::OnWake() { Initialize(); }

// A holder or marker already assigned is kept, so a second call makes no duplicates. The holder
// must exist before the scroll view takes it as content. Items are not collected here; that is
// left to Initialize.
void ScrollSnapLayoutGroup::CreateAllPanels() {
  auto* own = gameObject()->Find<engine::RectTransform>();
  if (!own) own = gameObject()->Add<engine::RectTransform>();
  own->anchorMin = {0, 0};
  own->anchorMax = {1, 1};
  own->SetOffsetMin({0, 0});
  own->SetOffsetMax({0, 0});
  auto child = [this](const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(transform(), false);
    go->transform()->SetLocalPosition({0, 0, 0});
    go->transform()->SetLocalScale({1, 1, 1});
    return go->Add<engine::RectTransform>();
  };
  if (!scrollPanel) {
    engine::RectTransform* holder = child("PutItemsUnderThisObject");
    holder->anchorMin = holder->anchorMax = {0.5f, 0.5f};
    scrollPanel = holder;
    putItemsUnderThisObject = holder->gameObject();
  }
  if (!centerTransform) centerTransform = child("CenterTransform")->gameObject();
  if (auto* view = gameObject()->Find<engine::ScrollView>()) {
    view->horizontal = scrollType == ScrollType::Horizontal;
    view->vertical = scrollType != ScrollType::Horizontal;
    view->edges = engine::ScrollEdges::Open;
    view->content = scrollPanel;
    view->inertia = false;
  }
  if (auto* background = gameObject()->Find<engine::Image>()) background->color = engine::Color(0, 0, 0, 0.3f);
}

// Clearing the flag first means a list with fewer than two items, or with no holder, ends up not
// laid out and OnFrame leaves it alone.
void ScrollSnapLayoutGroup::Initialize() {
  initializeDone = false;
  SetItems();
  LayOut(scrollType);
}

void ScrollSnapLayoutGroup::LayOut(ScrollType type) {
  if (type == ScrollType::Horizontal) {
    SetHorizontalSpacing();
    SetHorizontalDistance();
  } else if (type == ScrollType::Verical) {
    SetVerticalSpacing();
    SetVerticalDistance();
  }
}

void ScrollSnapLayoutGroup::SetItems() {
  items.clear();
  if (!scrollPanel) {
    ReportOnce("scrollPanel", engine::LogLevel::Error, "no item holder (scrollPanel); the list is empty");
    return;
  }
  for (engine::Transform* child : scrollPanel->transform()->children())
    if (child->gameObject()->IsActivated()) items.emplace_back(child->gameObject());
}

// Counts with the same test SetItems collects by; were the two to differ, RefreshList would
// rebuild on every call.
int ScrollSnapLayoutGroup::GetItemCount() const {
  if (!scrollPanel) return 0;
  int n = 0;
  for (engine::Transform* child : scrollPanel->transform()->children())
    if (child->gameObject()->IsActivated()) ++n;
  return n;
}

// Compares counts only, so exchanging one active child for another does not trigger a rebuild;
// call Initialize for that.
void ScrollSnapLayoutGroup::RefreshList() {
  if (GetItemCount() != static_cast<int>(items.size())) Initialize();
}

// Spacing 150 puts the items at x 0, 150, 300. A destroyed entry still takes its step, so the
// later items keep their places by index. Recording currentSpacing stops OnFrame from laying out
// again until the field changes.
void ScrollSnapLayoutGroup::SetHorizontalSpacing() {
  if (scrollPanel) scrollPanel->transform()->SetLocalPosition(initialPos);
  float x = 0;
  for (const engine::Ref<engine::GameObject>& item : items) {
    if (engine::GameObject* go = item.TryGet()) go->transform()->SetLocalPosition({x, 0, 0});
    x += spacing;
  }
  currentSpacing = spacing;
}

void ScrollSnapLayoutGroup::SetVerticalSpacing() {
  if (scrollPanel) scrollPanel->transform()->SetLocalPosition(initialPos);
  float y = 0;
  for (const engine::Ref<engine::GameObject>& item : items) {
    if (engine::GameObject* go = item.TryGet()) go->transform()->SetLocalPosition({0, y, 0});
    y += spacing;
  }
  currentSpacing = spacing;
}

// Must run after the spacing pass, because the step is read from the placed items. It is a
// magnitude: spacing 150 and -150 both give 150, and OnFrame puts the sign back.
void ScrollSnapLayoutGroup::SetDistance(int axis) {
  if (items.size() < 2 || !items[0] || !items[1]) {
    initializeDone = false;
    return;
  }
  distance.assign(items.size(), 0.f);
  itemDistance = SnapList::ItemStep(items[0].Get(), items[1].Get(), axis);
  initializeDone = true;
}

void ScrollSnapLayoutGroup::SetHorizontalDistance() { SetDistance(0); }

void ScrollSnapLayoutGroup::SetVerticalDistance() { SetDistance(1); }

// The holder has to move opposite to the item: one at x 300 needs the holder at x -300. Only
// initialPos changes, and the next spacing pass applies it.
void ScrollSnapLayoutGroup::MoveTo(engine::GameObject* item) {
  if (!item || !scrollPanel) return;
  const vec3 holder = scrollPanel->transform()->localPosition();
  const vec3 at = item->transform()->localPosition();
  initialPos = scrollType == ScrollType::Horizontal ? vec3(-at.x, holder.y, holder.z) : vec3(holder.x, -at.y, holder.z);
  std::ostringstream line;
  line << "MoveTo: initialPos (" << initialPos.x << ", " << initialPos.y << ", " << initialPos.z << ")";
  engine::Log::Info(line.str());
}

// An item at local 300 sends the content to -300 in 0.2 s. If OnSelect has no handler,
// selectedObject keeps its former value.
void ScrollSnapLayoutGroup::Tap(engine::Ref<engine::GameObject> tapped) {
  engine::GameObject* item = tapped.TryGet();
  if (!item || !scrollPanel) return;
  // The holder's place as the layout sees it, eased absolutely each frame, so the snap's own ease does
  // not pull it back until the tween is over.
  const int axis = AxisOf(scrollType);
  engine::GameObject* holder = scrollPanel->gameObject();
  tapEase_ = engine::Tweens::Float(holder, [holder, axis] { return Anchored(holder, axis); },
                        [holder, axis](float v) { SetAnchored(holder, axis, v); },
                        -item->transform()->localPosition()[axis], 0.2f);
  if (OnSelect.HasHandlers()) {
    // Reported here, so the step that centres it does not report it again.
    selectedObject = item;
    OnSelect.Raise(item);
  }
}

// While the flag is set OnFrame still picks, scales and reports the nearest item, but leaves the
// content where the drag puts it.
void ScrollSnapLayoutGroup::OnBeginDrag(engine::PointerEvent&) { isDragging = true; }

void ScrollSnapLayoutGroup::OnEndDrag(engine::PointerEvent&) { isDragging = false; }

void ScrollSnapLayoutGroup::ApplyScrollAxis() {
  auto* view = gameObject()->Find<engine::ScrollView>();
  if (!view) return;
  view->horizontal = scrollType == ScrollType::Horizontal;
  view->vertical = scrollType == ScrollType::Verical;
}

bool ScrollSnapLayoutGroup::IsOutOfScreen(const engine::GameObject* item) const {
  return SnapList::IsOutOfScreen(item, offsetToHideItems);
}

// At rate 40 a frame of 0.01 s covers 0.4 of the way, and one of 0.025 s or longer lands on the
// target at once.
void ScrollSnapLayoutGroup::LerpToItem(float position) {
  if (!scrollPanel) return;
  SnapList::EaseAnchored(scrollPanel->gameObject(), AxisOf(scrollType), position, SnapList::Share(40));
}

void ScrollSnapLayoutGroup::OnFrame() {
  if (currentSpacing != spacing) LayOut(scrollType);
  // currentScrollType starts as Horizontal, so a vertical list passes through here on its first
  // frame, which turns its scroll view to the right axis.
  if (scrollType != currentScrollType) {
    initializeDone = false;
    if (scrollType == ScrollType::Horizontal || scrollType == ScrollType::Verical) {
      ApplyScrollAxis();
      LayOut(scrollType);
    }
    currentScrollType = scrollType;
  }
  if (initializeDone && !centerTransform) {
    ReportOnce("centerTransform", engine::LogLevel::Error, "no centre marker (centerTransform); the list does not snap");
    // Turning the flag off keeps the marker from being read below; snapping resumes only after
    // another layout.
    initializeDone = false;
  }
  if (initializeDone) {
    const int axis = AxisOf(scrollType);
    const float centre = engine::CanvasRectOf(centerTransform.Get()).center()[axis];
    bool destroyed = false;
    for (size_t i = 0; i < items.size(); ++i) {
      engine::GameObject* item = items[i].TryGet();
      if (!item) {
        // One dead entry stops the whole pass before the second loop, which uses Get without a
        // check. Initialize collects the living items again.
        destroyed = true;
        break;
      }
      distance[i] = std::fabs(centre - engine::CanvasRectOf(item).center()[axis]);
    }
    if (destroyed) {
      initializeDone = false;
    } else {
      // The minimum is a copy of one of the entries, so the exact float comparisons below are sure
      // to match at least once.
      const float m = SnapList::Nearest(distance);
      // Ties go to the last item at the minimum, and only that one is reported.
      int chosen = -1;
      for (size_t i = 0; i < items.size(); ++i)
        if (distance[i] == m) chosen = static_cast<int>(i);
      const float t = SnapList::Share(10);
      for (size_t i = 0; i < items.size(); ++i) {
        engine::GameObject* item = items[i].Get();
        // An item switched off after it was collected comes back once its centre is within the
        // margin of the screen.
        if (!item->IsActivated() && !IsOutOfScreen(item)) item->Activate(true);
        // Items tied for nearest all grow, though only one is chosen. In a 0.02 s frame the share
        // is 0.2, so a scale of 1 heading for 2 becomes 1.2, then 1.36.
        SnapList::EaseScale(item, distance[i] == m ? selectedSize : deselectedSize, t);
      }
      if (chosen >= 0) {
        minItemNum = CURRENT_ITEM_IND = chosen;
        engine::GameObject* centred = items[static_cast<size_t>(chosen)].Get();
        // The items a tap's ease passes over are not choices: the tapped item was reported already.
        if (OnSelect.HasHandlers() && selectedObject.TryGet() != centred && !tapEase_.IsActive()) {
          // Recorded only when there is a handler, so one added later still hears of the item then
          // at the centre unless it is already the recorded one.
          selectedObject = centred;
          OnSelect.Raise(centred);
        }
      }
      // The content moves against the items: with spacing 150, item 2 sits at 300 and the target
      // is 2 x -150 = -300; with spacing -150 it sits at -300 and the target is 300.
      if (!isDragging) LerpToItem(static_cast<float>(minItemNum * (spacing >= 0 ? -itemDistance : itemDistance)));
    }
  }
  if (circular) Bend();
}

// Eases each item's x toward curveAmount times its index distance from the centred item, and its z
// toward 0. The early return matters: with no items the upper bound below would be -1, which
// std::clamp does not allow.
void ScrollSnapLayoutGroup::Bend() {
  if (items.empty()) return;
  const float c = rightCircular ? curveAmount : -curveAmount;
  const float t = std::clamp(engine::FrameClock().frameTime / 0.2f, 0.f, 1.f);
  const int last = static_cast<int>(items.size()) - 1;
  // The index is a data field and survives a rebuild, so it may lie past the end of a shorter
  // list.
  const int centre = std::clamp(CURRENT_ITEM_IND, 0, last);
  auto bend = [&](int index, float offset) {
    engine::GameObject* item = items[static_cast<size_t>(index)].TryGet();
    if (!item) return;
    const vec3 p = item->transform()->localPosition();
    const vec3 target(offset, p.y, 0);
    item->transform()->SetLocalPosition(p + (target - p) * t);
  };
  // With five items, item 2 centred and c = -35, the targets are -70, -35, 0, -35, -70; the second
  // loop includes the centre itself at 0.
  float offset = c;
  for (int i = centre + 1; i <= last; ++i, offset += c) bend(i, offset);
  offset = 0;
  for (int i = centre; i >= 0; --i, offset += c) bend(i, offset);
}
