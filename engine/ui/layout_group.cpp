/*
 * Sizes and places the children of layout groups. Groups join a shared list when constructed and
 * leave it when destroyed; LayoutAll filters that list, sorts it by depth and runs SetLayout on
 * the rest. The row, column and grid versions follow one path: collect the children, take the
 * padded content rectangle, align the block they fill together, then write the boxes back through
 * Place. Coordinates are relative to the group's pivot with y pointing up.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/registry_codec.h"

namespace engine {

// Entries follow the struct's field order, so [10, 20, 5, 15] has a right padding of 20; a
// fractional entry such as 1.5 is the wrong type.
RectOffset FieldCodec<RectOffset>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  if (!v.is_array() || v.size() != 4) detail::WrongType(ctx, kName, v);
  int n[4];
  for (int i = 0; i < 4; ++i) {
    if (!v[i].is_number_integer()) detail::WrongType(ctx, kName, v);
    n[i] = FieldCodec<int>::Read(v[i], ctx);
  }
  return {n[0], n[1], n[2], n[3]};
}

VESKO_REGISTER(LayoutGroup, "LayoutGroup", [](auto& t) {
  t.Field("padding", &LayoutGroup::padding);
  t.Field("childAlignment", &LayoutGroup::childAlignment);
})
VESKO_REGISTER(HorizontalOrVerticalLayoutGroup, "HorizontalOrVerticalLayoutGroup", [](auto& t) {
  t.Field("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
  t.Field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth);
  t.Field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
})
VESKO_REGISTER(HorizontalLayoutGroup, "HorizontalLayoutGroup", [](auto&) {})
VESKO_REGISTER(VerticalLayoutGroup, "VerticalLayoutGroup", [](auto&) {})
VESKO_REGISTER(GridLayoutGroup, "GridLayoutGroup", [](auto& t) {
  t.Field("cellSize", &GridLayoutGroup::cellSize);
  t.Field("spacing", &GridLayoutGroup::spacing);
  t.Field("constraintCount", &GridLayoutGroup::constraintCount);
})

namespace {

std::vector<LayoutGroup*>& Groups() {
  static std::vector<LayoutGroup*> all;
  return all;
}

int Depth(const Transform* t) {
  int d = 0;
  for (t = t->parent(); t; t = t->parent()) ++d;
  return d;
}

// Relies on TextAnchor listing three columns per row: MiddleRight is 5, so column 2 here and row 1
// below.
int Column(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }     // 0 upper, 1 middle, 2 lower

// Offset of something of `size` inside `room` along one axis: 0 at the start, halfway, or at the end.
float Share(float room, float size, int step) { return (room - size) * 0.5f * static_cast<float>(step); }

}  // namespace

LayoutGroup::LayoutGroup() { Groups().push_back(this); }
// The list holds raw pointers, so a group must drop out here or LayoutAll would follow a dangling
// one.
LayoutGroup::~LayoutGroup() { std::erase(Groups(), this); }

void LayoutGroup::LayoutAll() {
  std::vector<std::pair<int, LayoutGroup*>> live;
  for (LayoutGroup* g : Groups())
    if (g->gameObject() && g->IsEnabledAndActive()) live.emplace_back(Depth(g->transform()), g);
  // Parents first, so a nested group sees the rectangle its parent group gave it.
  std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [depth, g] : live) g->SetLayout();
}

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
  std::vector<RectTransform*> out;
  for (Transform* child : transform()->children())
    if (child->gameObject()->IsActivated())
      if (auto* rt = child->gameObject()->Find<RectTransform>()) out.push_back(rt);
  return out;
}

Rect LayoutGroup::ContentRect() const {
  Rect r = LocalRectOf(gameObject());
  // Bottom padding raises y: (-150, -100, 300, 200) with left 10, right 20, top 5, bottom 15
  // becomes (-140, -85, 270, 180).
  Rect c{r.x + padding.left, r.y + padding.bottom, r.width - padding.left - padding.right,
         r.height - padding.top - padding.bottom};
  c.width = std::max(0.0f, c.width);
  c.height = std::max(0.0f, c.height);
  return c;
}

void LayoutGroup::Place(RectTransform* child, const Rect& box) const {
  // Anchored at the group's upper-left corner with a fixed size, so the box no longer depends on
  // the anchors the child came with.
  Rect group = LocalRectOf(gameObject());
  child->anchorMin = child->anchorMax = {0, 1};
  vec2 anchor{group.x, group.yMax()};
  // anchoredPosition locates the pivot, not a corner. In a group at (-150, -100, 300, 200), box
  // (-140, 50, 100, 40) with a central pivot gives pivotAt (-90, 70) and position (60, -30).
  vec2 pivotAt{box.x + child->pivot.x * box.width, box.y + child->pivot.y * box.height};
  child->anchoredPosition = pivotAt - anchor;
  child->sizeDelta = {box.width, box.height};
}

vec2 LayoutGroup::AlignBlock(const Rect& content, const vec2& size) const {
  // Rows count down while y counts up, hence 2 - Row: upper takes the far end of the axis. A block
  // larger than the content gets a negative offset unless it is aligned to the left or bottom.
  return {content.x + Share(content.width, size.x, Column(childAlignment)),
          content.y + Share(content.height, size.y, 2 - Row(childAlignment))};
}

void HorizontalLayoutGroup::SetLayout() {
  std::vector<RectTransform*> children = LayoutChildren();
  if (children.empty()) return;
  Rect content = ContentRect();
  std::vector<vec2> sizes;
  float used = 0, tallest = 0;
  for (RectTransform* c : children) {
    Rect r = LocalRectOf(c->gameObject());
    vec2 s{r.width, childForceExpandHeight ? content.height : r.height};
    sizes.push_back(s);
    used += s.x;
    tallest = std::max(tallest, s.y);
  }
  // The early return on no children keeps this unsigned subtraction from wrapping.
  float gaps = spacing * static_cast<float>(children.size() - 1);
  // Expanding along the row shares the room left over between the children.
  if (childForceExpandWidth) {
    // Children that overflow are not shrunk. Widths 100 and 60 with spacing 10 in 400 leave 230,
    // so both grow by 115, to 215 and 175.
    float extra = std::max(0.0f, content.width - used - gaps) / static_cast<float>(children.size());
    for (vec2& s : sizes) s.x += extra;
    used += extra * static_cast<float>(children.size());
  }
  vec2 block = AlignBlock(content, {used + gaps, tallest});
  float x = block.x;
  for (size_t i = 0; i < children.size(); ++i) {
    float y = block.y + Share(tallest, sizes[i].y, 2 - Row(childAlignment));
    Place(children[i], {x, y, sizes[i].x, sizes[i].y});
    x += sizes[i].x + spacing;
  }
}

void VerticalLayoutGroup::SetLayout() {
  std::vector<RectTransform*> children = LayoutChildren();
  if (children.empty()) return;
  Rect content = ContentRect();
  std::vector<vec2> sizes;
  float used = 0, widest = 0;
  for (RectTransform* c : children) {
    Rect r = LocalRectOf(c->gameObject());
    vec2 s{childForceExpandWidth ? content.width : r.width, r.height};
    sizes.push_back(s);
    used += s.y;
    widest = std::max(widest, s.x);
  }
  float gaps = spacing * static_cast<float>(children.size() - 1);
  if (childForceExpandHeight) {
    float extra = std::max(0.0f, content.height - used - gaps) / static_cast<float>(children.size());
    for (vec2& s : sizes) s.y += extra;
    used += extra * static_cast<float>(children.size());
  }
  vec2 block = AlignBlock(content, {widest, used + gaps});
  // Walks down from the block's upper edge. Heights 40 and 60 with spacing 10, upper aligned in
  // content spanning y 0 to 200, land at y = 160 and 90.
  float top = block.y + used + gaps;
  for (size_t i = 0; i < children.size(); ++i) {
    float x = block.x + Share(widest, sizes[i].x, Column(childAlignment));
    top -= sizes[i].y;
    Place(children[i], {x, top, sizes[i].x, sizes[i].y});
    top -= spacing;
  }
}

void GridLayoutGroup::SetLayout() {
  std::vector<RectTransform*> children = LayoutChildren();
  if (children.empty()) return;
  Rect content = ContentRect();
  vec2 cell = glm::max(cellSize, vec2(0));
  int n = static_cast<int>(children.size());
  int columns = constraintCount;
  if (columns <= 0) {
    float step = cell.x + spacing.x;
    // The last column needs no gap after it, so one spacing is added: width 320, cells of 100 and
    // spacing 10 give 330 / 110 = 3 columns. The small constant stops rounding from losing a
    // column that just fits.
    columns = step > 0 ? static_cast<int>(std::floor((content.width + spacing.x) / step + 1e-4f)) : n;
    columns = std::max(1, columns);
  }
  int usedColumns = std::min(columns, n);
  int rows = (n + columns - 1) / columns;
  vec2 size{usedColumns * cell.x + (usedColumns - 1) * spacing.x, rows * cell.y + (rows - 1) * spacing.y};
  vec2 block = AlignBlock(content, size);
  for (int i = 0; i < n; ++i) {
    int row = i / columns, column = i % columns;
    float x = block.x + column * (cell.x + spacing.x);
    // Row 0 is the top one: two rows of 100 with spacing 10 start 110 and 0 above block.y.
    float y = block.y + size.y - (row + 1) * cell.y - row * spacing.y;
    Place(children[i], {x, y, cell.x, cell.y});
  }
}

}  // namespace engine

#include "engine/core/registry_codec.h"
