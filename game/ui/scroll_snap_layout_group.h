#pragma once
// The snap carousel: a row or column of items in a scroll view. The item nearest the centre marker grows
// to selectedSize, the others shrink to deselectedSize, and whenever no drag is under way the content
// eases so that this item rests on the centre; each newly centred item is reported once through OnSelect.
// With `circular` the list bends to one side by each item's distance from the centred one.
//
// Its object carries the ScrollRectExtended that scrolls it, so drags across the list's axis go on to
// an enclosing scroll view. Every ease runs on scaled frame time and is a first-order lag per frame.
#include <array>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

class ScrollSnapLayoutGroup : public engine::Component,
                              public engine::DragBeginReceiver,
                              public engine::DragEndReceiver {
  VESKO_COMPONENT(ScrollSnapLayoutGroup, engine::Component)
 public:
  enum class ScrollType : int { Horizontal = 0, Verical = 1 };

  ScrollType scrollType = ScrollType::Horizontal;
  bool circular = false;
  bool rightCircular = false;
  float curveAmount = 35;
  std::vector<engine::Ref<engine::GameObject>> items;
  float spacing = 150;
  float selectedSize = 2;
  float deselectedSize = 1;
  float offsetToHideItems = 50;
  engine::Ref<engine::RectTransform> scrollPanel;
  engine::Ref<engine::GameObject> centerTransform;
  engine::Ref<engine::GameObject> selectedObject;
  // Raised with the newly centred item.
  engine::Event<engine::GameObject*> OnSelect;
  engine::Ref<engine::GameObject> putItemsUnderThisObject;
  int CURRENT_ITEM_IND = 0;

  void OnWake() override;
  void OnFrame() override;
  void OnBeginDrag(engine::PointerEvent& data) override;
  void OnEndDrag(engine::PointerEvent& eventData) override;

  // The set-up on a fresh object: stretched over its parent, the item holder and centre marker made when
  // missing, the scroll view on the holder along the list's axis (unrestricted, no inertia), and the
  // see-through background.
  void CreateAllPanels();
  void Initialize();
  void RefreshList();
  // Centres `item` at the next layout; moves nothing now.
  void MoveTo(engine::GameObject* item);
  // Eases the list to `item` and reports it at once.
  void Tap(engine::Ref<engine::GameObject> item);

  int CenteredIndex() const { return minItemNum; }
  bool IsDragging() const { return isDragging; }
  bool IsLaidOut() const { return initializeDone; }

 private:
  void SetItems();
  int GetItemCount() const;
  void LayOut(ScrollType type);
  void SetHorizontalSpacing();
  void SetVerticalSpacing();
  void SetHorizontalDistance();
  void SetVerticalDistance();
  void SetDistance(int axis);
  bool IsOutOfScreen(const engine::GameObject* item) const;
  void LerpToItem(float position);
  void Bend();
  void ApplyScrollAxis();

  ScrollType currentScrollType = ScrollType::Horizontal;
  std::vector<float> distance;
  bool isDragging = false;
  bool initializeDone = false;
  int itemDistance = 0;
  int minItemNum = 0;
  float currentSpacing = 0;
  engine::vec3 initialPos{0};
  engine::Tween tapEase_;
};

// The list directions data may name.
constexpr auto FieldEnumValues(ScrollSnapLayoutGroup::ScrollType) { return std::array{0, 1}; }
