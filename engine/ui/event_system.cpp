#include "engine/ui/event_system.h"

#include <memory>

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout_group.h"

namespace engine {

namespace {

struct State {
  bool pressed = false;  // the primary pointer is down as far as the interface knows
  PointerEvent data;
  vec2 last{0};
  Ref<GameObject> selected;
};

State& S() { return World::Get().LaunchState<State>(); }

vec2 Pointer() {
  vec3 p = Input::PointerPosition();
  return {p.x, p.y};
}

template <class I>
bool HasHandler(const GameObject* go) {
  for (const auto& c : go->components())
    if (dynamic_cast<I*>(c.get()) && c->IsEnabledAndActive()) return true;
  return false;
}

// The hit object or its nearest parent with a handler of that kind.
template <class... I>
GameObject* FindHandler(GameObject* from) {
  for (Transform* t = from ? from->transform() : nullptr; t; t = t->parent())
    if ((HasHandler<I>(t->gameObject()) || ...)) return t->gameObject();
  return nullptr;
}

// Calls `fn` on every active, enabled handler of kind I on `go`; each call is guarded, so one
// throwing handler is logged and the others still run.
template <class I, class F>
void Execute(GameObject* go, const char* step, F&& fn) {
  if (!go || !go->IsActive()) return;
  std::vector<Ref<Component>> handlers;  // a handler may add or remove components
  for (const auto& c : go->components())
    if (dynamic_cast<I*>(c.get()) && c->IsEnabledAndActive()) handlers.emplace_back(c.get());
  for (const Ref<Component>& ref : handlers) {
    Component* c = ref.TryGet();
    if (!c || !c->IsEnabledAndActive()) continue;
    World::Guard(c, step, [&] { fn(dynamic_cast<I*>(c)); });
  }
}

GameObject* TopHit(const vec2& p) {
  std::vector<Graphic*> hits = EventSystem::RaycastAll(p);
  return hits.empty() ? nullptr : hits.front()->gameObject();
}

bool IsSelfOrChild(const GameObject* go, const GameObject* ancestor) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (t->gameObject() == ancestor) return true;
  return false;
}

void Press(const vec2& p) {
  State& s = S();
  s.data = {};
  s.data.position = s.data.pressPosition = p;
  s.last = p;
  s.pressed = true;
  GameObject* hit = TopHit(p);
  s.data.hit = hit;
  // A press anywhere but on the selected element ends its edit.
  if (GameObject* sel = s.selected.TryGet(); sel && FindHandler<SelectReceiver>(hit) != sel)
    EventSystem::Select(nullptr);
  GameObject* press = FindHandler<PressReceiver>(hit);
  if (!press) press = FindHandler<TapReceiver>(hit);
  s.data.pointerPress = press;
  s.data.pointerDrag = FindHandler<DragReceiver, DragBeginReceiver, DragEndReceiver>(hit);
  Execute<PressReceiver>(press, "OnPointerDown", [](PressReceiver* h) { h->OnPointerDown(S().data); });
  Execute<DragReadyReceiver>(s.data.pointerDrag.TryGet(), "OnInitializePotentialDrag",
                             [](DragReadyReceiver* h) { h->OnInitializePotentialDrag(S().data); });
}

void Move(const vec2& p) {
  State& s = S();
  if (p == s.last) return;
  s.data.delta = p - s.last;
  s.data.position = p;
  s.last = p;
  GameObject* drag = s.data.pointerDrag.TryGet();
  if (!drag) return;
  if (!s.data.dragging && glm::length(p - s.data.pressPosition) > EventSystem::kDragThreshold) {
    s.data.dragging = true;
    Execute<DragBeginReceiver>(drag, "OnBeginDrag", [](DragBeginReceiver* h) { h->OnBeginDrag(S().data); });
  }
  if (s.data.dragging)
    Execute<DragReceiver>(s.data.pointerDrag.TryGet(), "OnDrag", [](DragReceiver* h) { h->OnDrag(S().data); });
}

void Release(const vec2& p) {
  State& s = S();
  if (p != s.last) s.data.delta = p - s.last;
  s.data.position = p;
  s.last = p;
  GameObject* hit = TopHit(p);
  s.data.hit = hit;
  GameObject* press = s.data.pointerPress.TryGet();
  Execute<ReleaseReceiver>(press, "OnPointerUp", [](ReleaseReceiver* h) { h->OnPointerUp(S().data); });
  press = s.data.pointerPress.TryGet();
  if (press && !s.data.dragging && IsSelfOrChild(hit, press))
    Execute<TapReceiver>(press, "OnPointerClick", [](TapReceiver* h) { h->OnPointerClick(S().data); });
  if (s.data.dragging)
    Execute<DragEndReceiver>(s.data.pointerDrag.TryGet(), "OnEndDrag", [](DragEndReceiver* h) { h->OnEndDrag(S().data); });
  s.pressed = false;
  s.data.dragging = false;
  s.data.pointerPress.Reset();
  s.data.pointerDrag.Reset();
}

}  // namespace

void EventSystem::Process() {
  State& s = S();
  vec2 p = Pointer();
  bool down = Input::PointerPressed(0), up = Input::PointerReleased(0), held = Input::PointerHeld(0);
  if (down && up && held) {
    // Released and pressed again within the frame: the old press ends first.
    if (s.pressed) Release(p);
    Press(p);
    return;
  }
  if (down) Press(p);
  if (s.pressed) Move(p);
  // A release the input never reported (its state was reset) still ends the press.
  if (s.pressed && (up || !held)) Release(p);
}

void EventSystem::Reset() {
  State& s = S();
  s.pressed = false;
  s.data = {};
  s.last = vec2(0);
  s.selected.Reset();
}

std::vector<Graphic*> EventSystem::RaycastAll(const vec2& screenPoint) {
  std::vector<Graphic*> out;
  std::vector<Canvas*> canvases = Canvas::DrawOrder();
  for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
    std::vector<Graphic*> graphics = (*c)->Graphics();
    for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
      if ((*g)->Raycast(screenPoint)) out.push_back(*g);
  }
  return out;
}

bool EventSystem::PointerOverInterface() { return !RaycastAll(Pointer()).empty(); }

GameObject* EventSystem::Selected() { return S().selected.TryGet(); }

void EventSystem::Select(GameObject* object) {
  State& s = S();
  GameObject* old = s.selected.TryGet();
  if (old == object) return;
  s.selected = object;
  Execute<DeselectReceiver>(old, "OnDeselect", [](DeselectReceiver* h) { h->OnDeselect(); });
  // A deselect handler may have moved the selection on; only a selection still standing is told.
  if (object && s.selected.TryGet() == object)
    Execute<SelectReceiver>(object, "OnSelect", [](SelectReceiver* h) { h->OnSelect(); });
}

}  // namespace engine
