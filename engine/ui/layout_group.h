#pragma once
// Layout groups place their active children (those with a RectTransform) in a row, a column or a grid
// before each frame is drawn and before taps are hit, overriding the children's anchors and positions.
#include <vector>

#include "engine/core/registry.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"

namespace engine {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
};
template <>
struct FieldCodec<RectOffset> {
  static constexpr const char* kName = "[left, right, top, bottom]";
  static RectOffset Read(const DataValue& v, LoadContext& ctx);
  static void Copy(RectOffset& dst, const RectOffset& src, const RemapFn&) { dst = src; }
};

class LayoutGroup : public Component {
  VESKO_COMPONENT(LayoutGroup, Component)
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  // Places the children now (the engine calls this for every active group once a frame).
  virtual void SetLayout() {}
  // Lays out every active group of the current scene, parents before children.
  static void LayoutAll();

  LayoutGroup();
  ~LayoutGroup() override;

 protected:
  // The active children that carry a RectTransform, in sibling order.
  std::vector<RectTransform*> LayoutChildren() const;
  // The group's rectangle about its pivot, less the padding.
  Rect ContentRect() const;
  // Puts `child` at `box` (the group's units, about the group's pivot), overriding its anchors.
  void Place(RectTransform* child, const Rect& box) const;
  // Where a block of `size` starts inside `content` by childAlignment (its lower-left corner).
  vec2 AlignBlock(const Rect& content, const vec2& size) const;
};

// Children side by side (horizontal) or stacked from the top (vertical), each keeping its own size
// unless childForceExpand stretches it across the group's other axis.
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  VESKO_COMPONENT(HorizontalOrVerticalLayoutGroup, LayoutGroup)
 public:
  float spacing = 0;
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  VESKO_COMPONENT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)
 public:
  void SetLayout() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  VESKO_COMPONENT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)
 public:
  void SetLayout() override;
};

// Cells of cellSize, row by row from the upper left, `constraintCount` columns (0: as many as fit).
class GridLayoutGroup : public LayoutGroup {
  VESKO_COMPONENT(GridLayoutGroup, LayoutGroup)
 public:
  vec2 cellSize{100, 100};
  vec2 spacing{0, 0};
  int constraintCount = 0;
  void SetLayout() override;
};

}  // namespace engine
