#pragma once
// The snap strip: a horizontal row of items in a scroll view. The item nearest the strip's own middle
// grows to selectedSize, the others shrink to half size, and whenever no drag is under way the content
// eases so that this item rests there; items that leave the screen are hidden, one a frame. It tells
// what happens through four events: the items placed, a press on the strip, the newly centred item (once
// per change), and every item not centred (each frame).
//
// It works like the snap carousel (ScrollSnapLayoutGroup) and shares its helpers; it measures from its
// own middle instead of a centre marker, eases at rate 20, chooses only while focused, and its scroll
// view stops as soon as a drag ends. Create builds one, with copies of its items, under a canvas.
#include <vector>

#include "engine/core/event.h"
#include "engine/core/registry.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class Canvas;
}

class ScrollRectSnap : public engine::Component,
                       public engine::DragBeginReceiver,
                       public engine::DragEndReceiver {
  VESKO_COMPONENT(ScrollRectSnap, engine::Component)
 public:
  engine::Ref<engine::RectTransform> itemHolderRectTransform;
  engine::Ref<engine::RectTransform> scrollPanel;
  std::vector<engine::Ref<engine::GameObject>> items;
  engine::vec2 padding{200, 0};
  float selectedItemZposition = 300;
  float selectedSize = 2;
  float rotateSpeed = 20;
  bool alwaysInFocus = true;
  bool isFocus = true;
  // Raised once the items are placed.
  engine::Event<> OnInitialized;
  // Raised when a press lands on the strip.
  engine::Event<> OnPanelSelect;
  // Raised with the newly centred item.
  engine::Event<engine::GameObject*> OnSelect;
  // Raised for every item not centred, every frame.
  engine::Event<engine::GameObject*> OnDeselect;
  std::vector<float> distance;
  engine::Ref<engine::GameObject> lastSelectedItem;
  float offsetToHideItems = 50;

  // A strip under `canvas`, scaled by itemHolderSize, holding a copy of each template in order. None
  // without a canvas; a missing template is logged and left out.
  static ScrollRectSnap* Create(const std::vector<engine::GameObject*>& items, engine::Canvas* canvas,
                                const engine::vec3& itemHolderSize);

  void OnFirstFrame() override;
  void OnFrame() override;
  void BeginDrag();
  void EndDrag();
  void OnBeginDrag(engine::PointerEvent& eventData) override;
  void OnEndDrag(engine::PointerEvent& eventData) override;

  int CenteredIndex() const { return minItemNum; }
  bool IsDragging() const { return isDragging; }

 private:
  void SetPadding();
  void Rotate(engine::GameObject* g);
  void CheckFocus();
  bool IsOutOfScreen(const engine::GameObject* item) const;
  void LerpToItem(float position);

  bool isDragging = false;
  int itemDistance = 0;
  int minItemNum = 0;
  engine::Ref<engine::GameObject> lastDeselctedItem;
};
