/*
 * Moves object values over time: factories build a shared TweenState, put it in a list kept with
 * the World and hand back a light handle to it. Advance, called with the frame's deltas, passes
 * time to Run, which uses up the delay, captures the start value, writes the eased value and at
 * last calls Finish. A sequence is itself a state in that list and passes its own time on to its
 * members group by group. Stopping means setting `dead`: handles see it at once, while the list
 * drops the entry at the end of an advance. User callbacks and setters may create, kill or append
 * tweens in the middle of an advance, so the loops hold shared pointers and go by index.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/graphics.h"

namespace engine {

// One struct serves all kinds; `kind` decides which fields count. It is shared by handles, the
// top-level list and the groups of a sequence, so it lives as long as one of them holds it.
struct TweenState {
  enum class Kind {
    Position, PositionAxis, LocalPosition, LocalAxis, Scale, Rotation, LocalRotation,
    GraphicColor, GraphicAlpha, FloatValue, ColorValue,
    Interval, Callback, Sequence,
  };
  using Group = std::vector<std::shared_ptr<TweenState>>;

  Kind kind = Kind::Interval;
  Ease ease = Ease::OutQuad;
  double duration = 0;  // seconds, or units per second when speed based
  // Counts down to 0 before the start value is read, so a delayed tween starts from wherever its
  // target is by then.
  double delayLeft = 0;
  double elapsed = 0;   // since the start, after the delay
  double length = 0;    // the real duration, fixed at the start
  bool unscaled = false;
  bool speedBased = false;
  bool started = false;  // start value captured
  bool touched = false;  // advanced at least once: too late to join a sequence or change its delay
  bool dead = false;
  // Set once a sequence drives it; the top-level loop then skips it, or it would be advanced twice
  // a frame.
  bool inSequence = false;
  // The default 0 holds nothing back, because Advance raises the serial before it runs a tween.
  uint64_t heldIn = 0;   // the advance it was made in; it waits for the next one

  // Component index, 0 to 2 for x to z, read only by the two axis kinds.
  int axis = 0;
  Ref<Transform> transform;
  Ref<Graphic> graphic;
  Ref<Object> owner;
  bool tied = false;  // a value tween with an owner dies with it
  // Single numbers (an axis, an alpha, a float) sit in x, vectors in xyz and colors in all four.
  vec4 from{0}, to{0};
  quat qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0};
  std::function<float()> getFloat;
  std::function<void(float)> setFloat;
  std::function<Color()> getColor;
  std::function<void(Color)> setColor;
  std::function<void()> onComplete;

  // Sequence: groups run one after another, the members of a group side by side.
  std::vector<Group> groups;
  // Index of the running group; the groups before it are done.
  size_t group = 0;
};

struct Sequence::Data {
  std::shared_ptr<TweenState> state;
};

namespace {

using Kind = TweenState::Kind;

// The same slack the schedule gives its timers: 0.05 s added four times is 0.2 s.
constexpr double kEpsilon = 1e-6;
// Run returns leftover time, which is 0 or more, so a negative value can mean "not finished".
constexpr double kRunning = -1;

struct TweenList {
  std::vector<std::shared_ptr<TweenState>> list;  // top-level tweens and sequences
  // Refuses a nested Advance, marks new states as held, and keeps KillAll from clearing the list
  // under the loop.
  bool advancing = false;
  uint64_t serial = 0;
};

TweenList& Reg() { return World::Get().LaunchState<TweenList>(); }

// Rethrows because an exception_ptr gives no other way to its message; something thrown that is no
// std::exception gets a fixed text.
std::string Describe(const std::exception_ptr& e) {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Negative, infinite and NaN times become 0 with a warning, so the sums in Run need no such
// checks.
double CleanSeconds(double seconds, const char* what) {
  if (std::isfinite(seconds) && seconds >= 0) return seconds;
  Log::Warning(std::string("a tween's ") + what + " of " + std::to_string(seconds) + " is not usable; 0 is used");
  return 0;
}

// Swallows what the callback throws, after logging it. If it escaped, Advance would leave
// `advancing` set and refuse every later frame.
void Invoke(std::function<void()>& callback) {
  if (!callback) return;
  try {
    callback();
  } catch (...) {
    Log::Error("a tween's completion callback failed: " + Describe(std::current_exception()));
  }
}

// A moved-from std::function is left in an unspecified state, hence the explicit null.
std::function<void()> Take(std::function<void()>& f) {
  std::function<void()> out = std::move(f);
  f = nullptr;
  return out;
}

// Drops what a dead tween holds, so callbacks that capture their own handle do not keep it alive.
void Release(TweenState& s) {
  s.onComplete = nullptr;
  s.getFloat = nullptr;
  s.setFloat = nullptr;
  s.getColor = nullptr;
  s.setColor = nullptr;
}

// Stops without a callback (and without touching the target).
void Silence(TweenState& s) {
  if (s.dead) return;
  // Set before anything is released, so a second call on the same state returns at once.
  s.dead = true;
  Release(s);
  std::vector<TweenState::Group> groups = std::move(s.groups);
  s.groups.clear();
  for (auto& g : groups)
    for (auto& m : g) Silence(*m);
}

// Intervals, callbacks and sequences have no target and count as alive, as does a value tween made
// without an owner.
bool Alive(const TweenState& s) {
  switch (s.kind) {
    case Kind::Position:
    case Kind::PositionAxis:
    case Kind::LocalPosition:
    case Kind::LocalAxis:
    case Kind::Scale:
    case Kind::Rotation:
    case Kind::LocalRotation: return s.transform.Alive();
    case Kind::GraphicColor:
    case Kind::GraphicAlpha: return s.graphic.Alive();
    case Kind::FloatValue:
    case Kind::ColorValue: return !s.tied || s.owner.Alive();
    default: return true;
  }
}

// Null for a sequence and for a value tween without an owner.
Object* TargetOf(const TweenState& s) {
  if (Object* o = s.transform.ObjectPtr()) return o;
  if (Object* o = s.graphic.ObjectPtr()) return o;
  return s.owner.ObjectPtr();
}

// These four pack values into the common vec4 and back, so one interpolation in Write serves every
// kind but the rotations.
vec4 Of(const vec3& v) { return {v.x, v.y, v.z, 0}; }
vec4 Of(const Color& c) { return {c.r, c.g, c.b, c.a}; }
vec3 V3(const vec4& v) { return {v.x, v.y, v.z}; }
Color C(const vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Uses the target pointers untested, so Alive must have been checked just before, as Run does. A
// getter may throw, which is why Start calls this through Guarded.
void Capture(TweenState& s) {
  Transform* t = s.transform.TryGet();
  Graphic* g = s.graphic.TryGet();
  switch (s.kind) {
    case Kind::Position: s.from = Of(t->position()); break;
    case Kind::PositionAxis: s.from.x = t->position()[s.axis]; break;
    case Kind::LocalPosition: s.from = Of(t->localPosition()); break;
    case Kind::LocalAxis: s.from.x = t->localPosition()[s.axis]; break;
    case Kind::Scale: s.from = Of(t->localScale()); break;
    case Kind::Rotation: s.qFrom = t->rotation(); break;
    case Kind::LocalRotation: s.qFrom = t->localRotation(); break;
    case Kind::GraphicColor: s.from = Of(g->color); break;
    case Kind::GraphicAlpha: s.from.x = g->color.a; break;
    case Kind::FloatValue: s.from.x = s.getFloat(); break;
    case Kind::ColorValue: s.from = Of(s.getColor()); break;
    default: break;
  }
}

// The way from start to end in the unit that a speed is given in: world or local units, degrees
// for rotations, and for colors the length of the RGBA difference.
double Distance(const TweenState& s) {
  switch (s.kind) {
    case Kind::Position:
    case Kind::LocalPosition:
    case Kind::Scale: return glm::length(V3(s.to) - V3(s.from));
    case Kind::PositionAxis:
    case Kind::LocalAxis:
    case Kind::GraphicAlpha:
    case Kind::FloatValue: return std::fabs(s.to.x - s.from.x);
    case Kind::Rotation:
    case Kind::LocalRotation: {
      // q and -q are the same rotation, so the sign is dropped to measure the short way. The cap
      // at 1 keeps a rounding excess from turning acos into NaN. A dot of 0.7071 gives 2 x 45 = 90
      // degrees.
      float d = std::min(1.0f, std::fabs(glm::dot(s.qFrom, s.qTo)));
      return 2.0 * std::acos(d) * kRad2Deg;
    }
    case Kind::GraphicColor:
    case Kind::ColorValue: return glm::length(s.to - s.from);
    default: return s.duration;
  }
}

// Writes the value at eased progress `e`, or exactly the end value. Throws what a setter throws.
void Write(TweenState& s, float e, bool atEnd) {
  // The end takes `to` itself, since from + (to - from) may miss it by a float rounding.
  const vec4 v = atEnd ? s.to : s.from + (s.to - s.from) * e;  // unclamped: OutBack overshoots
  Transform* t = s.transform.TryGet();
  Graphic* g = s.graphic.TryGet();
  switch (s.kind) {
    case Kind::Position: t->SetPosition(V3(v)); break;
    // Reads the position afresh and replaces one component, so MoveX and MoveY can run on one
    // object together without undoing each other.
    case Kind::PositionAxis: {
      vec3 p = t->position();
      p[s.axis] = v.x;
      t->SetPosition(p);
      break;
    }
    case Kind::LocalPosition: t->SetLocalPosition(V3(v)); break;
    case Kind::LocalAxis: {
      vec3 p = t->localPosition();
      p[s.axis] = v.x;
      t->SetLocalPosition(p);
      break;
    }
    case Kind::Scale: t->SetLocalScale(V3(v)); break;
    case Kind::Rotation: t->SetRotation(atEnd ? s.qTo : glm::slerp(s.qFrom, s.qTo, e)); break;
    case Kind::LocalRotation: t->SetLocalRotation(atEnd ? s.qTo : glm::slerp(s.qFrom, s.qTo, e)); break;
    case Kind::GraphicColor: g->color = C(v); break;
    case Kind::GraphicAlpha: g->color.a = v.x; break;
    case Kind::FloatValue: s.setFloat(v.x); break;
    case Kind::ColorValue: s.setColor(C(v)); break;
    default: break;
  }
}

// Writes guarded: a value that cannot be read or written stops the tween with an error line.
template <class F>
bool Guarded(TweenState& s, F&& f) {
  try {
    f();
    return true;
  } catch (...) {
    Log::Error("a tween stopped: its value could not be read or written: " + Describe(std::current_exception()));
    // Silence rather than Finish: after a failure the completion callback does not run.
    Silence(s);
    return false;
  }
}

// Captures the start value and fixes `length`. When speed based, `duration` is a speed: from 0 to
// 30 at 10 units per second gives 3 seconds. Returns false if the getter threw, and the tween is
// then dead.
bool Start(TweenState& s) {
  if (!Guarded(s, [&] { Capture(s); })) return false;
  s.started = true;
  if (!s.speedBased) {
    s.length = s.duration;
    return true;
  }
  const double distance = Distance(s);
  if (s.duration > 0) {
    s.length = distance / s.duration;
  } else {
    // With no distance to cover there is nothing to jump over, so a speed of 0 passes without a
    // warning.
    if (distance > 0) Log::Warning("a speed-based tween needs a positive speed; it jumps to its end");
    s.length = 0;
  }
  return true;
}

// The end: exact end value, then dead, then the callback (so it runs once and sees the tween inactive).
void Finish(TweenState& s) {
  // If the last write throws, the tween has been silenced and ends here without its callback.
  if (!Guarded(s, [&] { Write(s, 1, true); })) return;
  s.dead = true;
  // Must come before Release, which would clear it. Running a local copy also lets the callback
  // drop the handle it was set through.
  std::function<void()> callback = Take(s.onComplete);
  Release(s);
  s.groups.clear();
  Invoke(callback);
}

// Jumps to the end whatever delay or time is left, even for a tween that has not started. If the
// target is gone, it stops without a callback instead.
void Complete(TweenState& s) {
  if (s.dead) return;
  if (!Alive(s)) return Silence(s);
  if (s.kind != Kind::Sequence) return Finish(s);
  // The rest of the sequence finishes in its order, then the sequence itself.
  s.dead = true;
  // Moved to a local so that the loop below owns the members, whatever their callbacks do to the
  // sequence.
  std::vector<TweenState::Group> groups = std::move(s.groups);
  s.groups.clear();
  // Starts at the running group; members of it that have already ended return at once from
  // Complete.
  for (size_t g = s.group; g < groups.size(); ++g)
    for (auto& m : groups[g]) Complete(*m);
  std::function<void()> callback = Take(s.onComplete);
  Invoke(callback);
}

double Run(TweenState& s, double dt);

// Runs group after group within one call for as long as time is left over, so short steps do not
// each cost a whole frame.
double RunSequence(TweenState& s, double dt) {
  s.started = true;
  // Index access throughout: a callback may append to this sequence while it runs.
  while (s.group < s.groups.size()) {
    bool done = true;
    double left = dt;
    for (size_t k = 0; k < s.groups[s.group].size(); ++k) {
      // A copy of the pointer: a callback that appends may reallocate the vectors and would leave
      // a reference dangling.
      std::shared_ptr<TweenState> m = s.groups[s.group][k];
      if (m->dead) continue;
      const double l = Run(*m, dt);
      // The groups have been moved out by then, so neither the index nor the loop may go on.
      if (s.dead) return kRunning;  // a callback stopped the sequence
      if (l < 0) done = false;
      else left = std::min(left, l);
    }
    if (!done) return kRunning;
    // Members of 0.2 s and 0.5 s given 0.6 s leave 0.4 and 0.1, so the next group gets 0.1.
    dt = left;  // the next group gets the time the slowest member did not use
    ++s.group;
  }
  // A sequence without groups comes straight here and ends on its first advance.
  Finish(s);
  return dt;
}

// Advances by dt; returns the time left over once it has finished (or died), kRunning otherwise.
double Run(TweenState& s, double dt) {
  if (s.dead) return dt;
  // Returns before `touched` is set, so a tween made in a callback can still be given a delay or
  // put into a sequence there.
  if (s.heldIn == Reg().serial) return kRunning;
  s.touched = true;
  if (!Alive(s)) {
    // A lost target ends the tween without its callback and hands back the full time, so a
    // sequence around it goes on.
    Silence(s);
    return dt;
  }
  if (s.delayLeft > 0) {
    // A delay of 0.25 s at 0.1 s a frame goes to 0.15, then 0.05; the third frame uses 0.05 for
    // the rest of it and gives the other 0.05 to the tween.
    if (dt + kEpsilon < s.delayLeft) {
      s.delayLeft -= dt;
      return kRunning;
    }
    dt = std::max(0.0, dt - s.delayLeft);
    s.delayLeft = 0;
  }
  // Branches off before Start, as a sequence has no start value and no length of its own.
  if (s.kind == Kind::Sequence) return RunSequence(s, dt);
  if (!s.started && !Start(s)) return dt;
  s.elapsed += dt;
  // Past this test `length` is above 0, so the division below is sound.
  if (s.elapsed + kEpsilon >= s.length) {  // also a length of 0 at a frame time of 0
    // At 0.55 s of a 0.5 s tween, 0.05 s goes to the next group of the sequence.
    const double left = std::max(0.0, s.elapsed - s.length);
    Finish(s);
    return left;
  }
  const float e = Tweens::Evaluate(s.ease, static_cast<float>(s.elapsed / s.length));
  if (!Guarded(s, [&] { Write(s, e, false); })) return dt;
  return kRunning;
}

// `listed` puts the state in the top-level list for Advance to drive; without it, it is born as a
// sequence member and the caller must store it in a group.
std::shared_ptr<TweenState> NewState(Kind kind, double duration, bool listed) {
  auto s = std::make_shared<TweenState>();
  s->kind = kind;
  s->duration = CleanSeconds(duration, "duration");
  TweenList& r = Reg();
  // Made inside an advance, it sits out the rest of that one instead of receiving time from before
  // it existed.
  if (r.advancing) s->heldIn = r.serial;
  if (listed) r.list.push_back(s);
  else s->inSequence = true;
  return s;
}

// Returns a dead, unlisted tween rather than an empty handle, so calls chained onto the factory
// still work and change nothing.
Tween Refused(const char* factory, const char* missing) {
  Log::Warning(std::string("Tweens::") + factory + " was given no " + missing + "; nothing moves");
  auto s = std::make_shared<TweenState>();
  s->dead = true;
  return Tween(s);
}

Tween OnTransform(const char* factory, Transform* target, Kind kind, int axis, const vec4& to, float duration) {
  if (!target) return Refused(factory, "target");
  auto s = NewState(kind, duration, true);
  s->transform = target;
  s->axis = axis;
  s->to = to;
  return Tween(s);
}

Tween OnRotation(const char* factory, Transform* target, Kind kind, const vec3& toEuler, float duration) {
  Tween t = OnTransform(factory, target, kind, 0, Of(toEuler), duration);
  // A refused tween is inactive and needs no end rotation. Write and Distance use `qTo` for
  // rotations, not the Euler angles in `to`.
  if (t.IsActive()) t.State()->qTo = math::Euler(toEuler);
  return t;
}

Tween OnGraphic(const char* factory, Graphic* target, Kind kind, const vec4& to, float duration) {
  if (!target) return Refused(factory, "target");
  auto s = NewState(kind, duration, true);
  s->graphic = target;
  s->to = to;
  return Tween(s);
}

// Without an owner the tween is untied and runs until it ends or is killed.
void Tie(TweenState& s, Object* owner) {
  s.tied = owner != nullptr;
  s.owner = owner;
}

// Adds `child` to a sequence unless either cannot take part; says why when not.
bool Accept(const TweenState& seq, const Tween& child) {
  if (seq.dead) {
    Log::Warning("a finished or killed sequence takes no more steps");
    return false;
  }
  if (!child) {
    Log::Warning("an empty tween cannot be added to a sequence");
    return false;
  }
  TweenState& c = *child.State();
  if (c.inSequence || c.touched) {
    Log::Warning("a tween that already runs or sits in a sequence cannot be added to one");
    return false;
  }
  // The state may still be in the top-level list; the next sweep takes it out and the group's
  // pointer keeps it alive.
  c.inSequence = true;
  return true;
}

// Only gathers and calls nothing, since killing while walking could change the groups underfoot.
// Members are matched one by one, at any depth.
void Collect(const std::shared_ptr<TweenState>& s, Object* target, std::vector<std::shared_ptr<TweenState>>& out) {
  if (s->dead) return;
  if (TargetOf(*s) == target) out.push_back(s);
  for (const auto& g : s->groups)
    for (const auto& m : g) Collect(m, target, out);
}

}  // namespace

// ---- Tween ----

Tween& Tween::SetEase(Ease ease) {
  // Read afresh every frame, so a change in mid-run makes the value jump to the new curve.
  if (state_) state_->ease = ease;
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (state_ && !state_->touched) state_->delayLeft = CleanSeconds(seconds, "delay");
  return *this;
}

Tween& Tween::SetUpdate(bool unscaledTime) {
  if (state_) state_->unscaled = unscaledTime;
  return *this;
}

Tween& Tween::SetSpeedBased(bool speedBased) {
  // Allowed during the delay but not after the start, when `length` is already fixed.
  if (state_ && !state_->started) state_->speedBased = speedBased;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  // Replaces an earlier callback. Given to a tween that has ended, it is dropped and not called.
  if (state_ && !state_->dead) state_->onComplete = std::move(callback);
  return *this;
}

// With `complete` the end value is written and the callback runs; without it the target stays
// where it is and no callback runs.
void Tween::Kill(bool complete) {
  if (!state_) return;
  std::shared_ptr<TweenState> s = state_;  // the callback may drop this handle
  if (complete) Complete(*s);
  else Silence(*s);
}

bool Tween::IsActive() const { return state_ && !state_->dead; }

// ---- Sequence ----

Sequence::Sequence() : data_(std::make_shared<Data>()) { data_->state = NewState(Kind::Sequence, 0, true); }

// Opens a new group with one member, which starts when the group before it is done.
Sequence& Sequence::Append(Tween tween) {
  TweenState& s = *data_->state;
  if (Accept(s, tween)) s.groups.push_back({tween.State()});
  return *this;
}

// Starts beside the last step added, which may be an interval; with no step yet it acts as Append.
Sequence& Sequence::Join(Tween tween) {
  TweenState& s = *data_->state;
  if (s.groups.empty()) return Append(std::move(tween));
  if (Accept(s, tween)) s.groups.back().push_back(tween.State());
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  TweenState& s = *data_->state;
  if (s.dead) return *this;
  s.groups.push_back({NewState(Kind::Interval, seconds, false)});
  return *this;
}

// A step of zero length whose completion callback is the given function, so errors are caught as
// for any tween. Completing the sequence early runs it too; a plain kill does not.
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  TweenState& s = *data_->state;
  if (s.dead) return *this;
  auto step = NewState(Kind::Callback, 0, false);
  step->onComplete = std::move(callback);
  s.groups.push_back({std::move(step)});
  return *this;
}

Sequence& Sequence::OnComplete(std::function<void()> callback) {
  if (!data_->state->dead) data_->state->onComplete = std::move(callback);
  return *this;
}

// The choice holds for all members, whose own setting is not looked at: they get the time the
// sequence passes on.
Sequence& Sequence::SetUpdate(bool unscaledTime) {
  data_->state->unscaled = unscaledTime;
  return *this;
}

void Sequence::Kill(bool complete) {
  std::shared_ptr<TweenState> s = data_->state;
  if (complete) Complete(*s);
  else Silence(*s);
}

bool Sequence::IsActive() const { return !data_->state->dead; }

// ---- factories and the driver ----

namespace Tweens {

Tween Move(Transform* target, const vec3& to, float duration) {
  return OnTransform("Move", target, Kind::Position, 0, Of(to), duration);
}
// The axis variants put the target value in x and let the axis index choose the component.
Tween MoveX(Transform* target, float to, float duration) {
  return OnTransform("MoveX", target, Kind::PositionAxis, 0, {to, 0, 0, 0}, duration);
}
Tween MoveY(Transform* target, float to, float duration) {
  return OnTransform("MoveY", target, Kind::PositionAxis, 1, {to, 0, 0, 0}, duration);
}
Tween MoveZ(Transform* target, float to, float duration) {
  return OnTransform("MoveZ", target, Kind::PositionAxis, 2, {to, 0, 0, 0}, duration);
}
Tween LocalMove(Transform* target, const vec3& to, float duration) {
  return OnTransform("LocalMove", target, Kind::LocalPosition, 0, Of(to), duration);
}
Tween LocalMoveX(Transform* target, float to, float duration) {
  return OnTransform("LocalMoveX", target, Kind::LocalAxis, 0, {to, 0, 0, 0}, duration);
}
Tween LocalMoveY(Transform* target, float to, float duration) {
  return OnTransform("LocalMoveY", target, Kind::LocalAxis, 1, {to, 0, 0, 0}, duration);
}
Tween LocalMoveZ(Transform* target, float to, float duration) {
  return OnTransform("LocalMoveZ", target, Kind::LocalAxis, 2, {to, 0, 0, 0}, duration);
}
Tween Scale(Transform* target, float to, float duration) {
  return OnTransform("Scale", target, Kind::Scale, 0, {to, to, to, 0}, duration);
}
Tween Scale(Transform* target, const vec3& to, float duration) {
  return OnTransform("Scale", target, Kind::Scale, 0, Of(to), duration);
}
Tween Rotate(Transform* target, const vec3& toEuler, float duration) {
  return OnRotation("Rotate", target, Kind::Rotation, toEuler, duration);
}
Tween LocalRotate(Transform* target, const vec3& toEuler, float duration) {
  return OnRotation("LocalRotate", target, Kind::LocalRotation, toEuler, duration);
}
Tween ColorTo(Graphic* target, const Color& to, float duration) {
  return OnGraphic("ColorTo", target, Kind::GraphicColor, Of(to), duration);
}
Tween Fade(Graphic* target, float toAlpha, float duration) {
  return OnGraphic("Fade", target, Kind::GraphicAlpha, {toAlpha, 0, 0, 0}, duration);
}

// The getter is read once, when the delay is over; the setter is called on each advance after that
// and at the end.
Tween Float(Object* owner, std::function<float()> getter, std::function<void(float)> setter, float to,
            float duration) {
  if (!getter || !setter) return Refused("Float", "getter or setter");
  auto s = NewState(Kind::FloatValue, duration, true);
  Tie(*s, owner);
  s->getFloat = std::move(getter);
  s->setFloat = std::move(setter);
  s->to = {to, 0, 0, 0};
  return Tween(s);
}

Tween ColorValue(Object* owner, std::function<Color()> getter, std::function<void(Color)> setter, const Color& to,
                 float duration) {
  if (!getter || !setter) return Refused("ColorValue", "getter or setter");
  auto s = NewState(Kind::ColorValue, duration, true);
  Tie(*s, owner);
  s->getColor = std::move(getter);
  s->setColor = std::move(setter);
  s->to = Of(to);
  return Tween(s);
}

int Kill(Object* target, bool complete) {
  // Null must not reach the comparison in Collect, where it would match sequences and tweens
  // without an owner.
  if (!target) return 0;
  std::vector<std::shared_ptr<TweenState>> found;
  TweenList& r = Reg();
  // Sequence members are found through their sequence's groups, so listed ones are skipped.
  for (size_t i = 0; i < r.list.size(); ++i)
    if (!r.list[i]->inSequence) Collect(r.list[i], target, found);
  int killed = 0;
  for (auto& s : found) {
    if (s->dead) continue;  // an earlier callback got there first
    // Counts single tweens. Stopping one member does not stop its sequence, which goes on with the
    // others.
    ++killed;
    if (complete) Complete(*s);
    else Silence(*s);
  }
  return killed;
}

// A sequence counts as one whatever it holds; tweens still in their delay count too.
int ActiveCount() {
  int n = 0;
  for (const auto& s : Reg().list)
    if (!s->dead && !s->inSequence) ++n;
  return n;
}

void Advance(float scaledDelta, float unscaledDelta) {
  TweenList& r = Reg();
  if (r.advancing) {
    Log::Warning("tweens cannot be advanced from inside a tween's callback; ignored");
    return;
  }
  // A negative, infinite or NaN delta counts as 0. Such a frame still runs, so tweens of zero
  // length end in it.
  const double scaled = std::isfinite(scaledDelta) ? std::max(0.0f, scaledDelta) : 0.0;
  const double unscaled = std::isfinite(unscaledDelta) ? std::max(0.0f, unscaledDelta) : 0.0;
  r.advancing = true;
  // Raised before the loop, so states made in its callbacks carry this number and are held.
  ++r.serial;
  // Tweens made during this loop land past `count` (and are held by serial besides).
  const size_t count = r.list.size();
  for (size_t i = 0; i < count && i < r.list.size(); ++i) {
    // Holds the state through its own callbacks, which may grow the list or drop the last handle.
    std::shared_ptr<TweenState> s = r.list[i];
    if (s->dead || s->inSequence) continue;
    Run(*s, s->unscaled ? unscaled : scaled);
  }
  std::erase_if(r.list, [](const std::shared_ptr<TweenState>& s) { return s->dead || s->inSequence; });
  r.advancing = false;
}

// Stops everything, sequence members included, with no callbacks and no end values written.
void KillAll() {
  TweenList& r = Reg();
  for (size_t i = 0; i < r.list.size(); ++i) {
    std::shared_ptr<TweenState> s = r.list[i];
    Silence(*s);
  }
  if (!r.advancing) r.list.clear();  // inside an advance its own sweep drops them
}

float Evaluate(Ease ease, float t) {
  // Written this way round so that NaN also gives 0.
  if (!(t > 0)) return 0;
  if (t >= 1) return 1;
  constexpr float kPi = 3.14159265358979f;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    // Fast first, slow later: at t = 0.5 it is already at 0.75.
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // Two mirrored halves that meet at 0.5; t = 0.75 gives 1 - 0.25 / 2 = 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InSine: return 1 - std::cos(t * kPi / 2);
    case Ease::OutSine: return std::sin(t * kPi / 2);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
    // Runs past the target and comes back: t = 0.5 gives about 1.088, so a move of 10 units is
    // then at 10.88.
    case Ease::OutBack: {
      constexpr float c1 = 1.70158f;
      constexpr float c3 = c1 + 1;
      return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    }
  }
  return t;
}

}  // namespace Tweens
}  // namespace engine
