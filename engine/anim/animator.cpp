#include "engine/anim/animator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <set>

#include "engine/anim/animator_graph.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/registry_codec.h"
#include "engine/core/world.h"
#include "engine/data/data_error.h"
#include "engine/data/resources.h"
#include "engine/render/drawer.h"

namespace engine {
namespace {

constexpr const char* kBoneNames[] = {"Hips",          "Spine",         "Chest",         "Neck",
                                      "Head",          "LeftShoulder",  "LeftUpperArm",  "LeftLowerArm",
                                      "LeftHand",      "RightShoulder", "RightUpperArm", "RightLowerArm",
                                      "RightHand",     "LeftUpperLeg",  "LeftLowerLeg",  "LeftFoot",
                                      "RightUpperLeg", "RightLowerLeg", "RightFoot"};
constexpr int kBoneCount = static_cast<int>(Bone::Count);
static_assert(std::size(kBoneNames) == kBoneCount);

// More loop passes than this in one advance are skipped, so a tiny clip under a huge step cannot stall a frame.
constexpr int kMaxPassesPerAdvance = 64;

struct LiveAnimators {
  std::vector<Animator*> list;
  std::vector<Ref<Animator>> pass;  // storage for AdvanceAll's list, kept between frames
  std::shared_ptr<const std::string> lastPath;  // the controller path last loaded, for the next to share
};

std::vector<Animator*>& Live() { return World::Get().LaunchState<LiveAnimators>().list; }

void Unlist(Animator* a) {
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), a), live.end());
}

// Writes animated values into registered fields; such a value never names objects, so nothing to find.
class FieldWriteContext : public LoadContext {
 public:
  GameObject* FindObject(const std::string&) override { return nullptr; }
  GameObject* LoadTemplate(const std::string&) override { return nullptr; }
  [[noreturn]] void Fail(const std::string& problem) override { throw DataError(problem); }
};

// Index of the last key at or before t (0 before the first) and the blend towards the next.
void Locate(const std::vector<float>& times, float t, size_t& i, float& blend) {
  // With keys at 0, 0.5 and 1: t = 0.75 gives i = 1 and blend 0.5; t = 1 or later gives i = 2 and
  // blend 0, so the last key holds.
  auto next = std::upper_bound(times.begin(), times.end(), t);
  if (next == times.begin()) {
    i = 0;
    blend = 0;
    return;
  }
  i = static_cast<size_t>(next - times.begin()) - 1;
  if (i + 1 >= times.size()) {
    blend = 0;
    return;
  }
  blend = (t - times[i]) / (times[i + 1] - times[i]);
}

// The same, trying first the key found last time (`i` on entry) and the one after it: from one frame to the
// next a curve mostly stays between the same two keys, or moves on by one.
void LocateFrom(const std::vector<float>& times, float t, size_t& i, float& blend) {
  const size_t n = times.size();
  auto holds = [&](size_t k) { return k < n && times[k] <= t && (k + 1 == n || t < times[k + 1]); };
  if (holds(i)) {
  } else if (holds(i + 1)) {
    ++i;
  } else {
    Locate(times, t, i, blend);
    return;
  }
  blend = i + 1 >= n ? 0 : (t - times[i]) / (times[i + 1] - times[i]);
}

// glm::slerp from key i to key j (i or i + 1) with the arc worked out at load: the same arithmetic in the
// same order, so the same result.
quat BlendRotation(const AnimationCurve& c, size_t i, size_t j, float a) {
  if (j != i + 1) return glm::slerp(c.rotations[i], c.rotations[j], a);
  const AnimationCurve::Arc& arc = c.arcs[i];
  const quat& x = c.rotations[i];
  const quat z = arc.flip ? -c.rotations[j] : c.rotations[j];
  if (arc.linear) return quat(glm::mix(x.w, z.w, a), glm::mix(x.x, z.x, a), glm::mix(x.y, z.y, a), glm::mix(x.z, z.z, a));
  return (std::sin((1.0f - a) * arc.angle) * x + std::sin(a * arc.angle) * z) / arc.sine;
}

// The clip's curves at `clipTime`, sampled again only when the time differs from the last one asked for.
const std::vector<CurveSample>& Sample(const AnimationClip& clip, float clipTime) {
  AnimationClip::Sampled& memo = clip.sampled;
  const uint32_t bits = std::bit_cast<uint32_t>(clipTime);
  if (memo.valid && memo.timeBits == bits && memo.curves.size() == clip.curves.size()) return memo.curves;
  memo.curves.resize(clip.curves.size());
  for (size_t k = 0; k < clip.curves.size(); ++k) {
    const AnimationCurve& curve = clip.curves[k];
    CurveSample& s = memo.curves[k];
    LocateFrom(curve.times, clipTime, s.i, s.blend);
    s.j = std::min(s.i + 1, curve.times.size() - 1);
    switch (curve.property) {
      case AnimationCurve::Property::LocalPosition:
      case AnimationCurve::Property::LocalScale:
        s.vector = math::Lerp(curve.vectors[s.i], curve.vectors[s.j], s.blend);
        break;
      case AnimationCurve::Property::LocalRotation: s.rotation = BlendRotation(curve, s.i, s.j, s.blend); break;
      default: break;
    }
  }
  memo.valid = true;
  memo.timeBits = bits;
  return memo.curves;
}

std::string ObjectName(const Component* c) { return c->gameObject() ? c->gameObject()->name : std::string("?"); }

}  // namespace

const char* BoneName(Bone bone) {
  int i = static_cast<int>(bone);
  return i >= 0 && i < kBoneCount ? kBoneNames[i] : "none";
}

bool BoneFromName(const std::string& name, Bone& out) {
  for (int i = 0; i < kBoneCount; ++i)
    if (name == kBoneNames[i]) {
      out = static_cast<Bone>(i);
      return true;
    }
  return false;
}

Bone FieldCodec<Bone>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  Bone out = Bone::Hips;
  if (!v.is_string()) detail::WrongType(ctx, kName, v);
  if (!BoneFromName(v.get<std::string>(), out)) ctx.Fail("\"" + v.get<std::string>() + "\" is not a bone name");
  return out;
}

void FieldCodec<Bone>::Write(const Bone& v, DataOut& out, WriteContext&) { out.json() = BoneName(v); }

void FieldCodec<AnimatorBone>::Write(const AnimatorBone& v, DataOut& out, WriteContext&) {
  out.json() = {{"bone", BoneName(v.bone)}, {"path", v.path}};
}

AnimatorBone FieldCodec<AnimatorBone>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  if (!v.is_object()) detail::WrongType(ctx, kName, v);
  for (auto it = v.begin(); it != v.end(); ++it)
    if (it.key() != "bone" && it.key() != "path") ctx.Fail("unknown key \"" + it.key() + "\" in a bone entry");
  if (!v.contains("bone") || !v["bone"].is_string() || !v.contains("path") || !v["path"].is_string())
    ctx.Fail("a bone entry needs \"bone\" and \"path\" as text, got " + ShortJson(v));
  AnimatorBone out;
  if (!BoneFromName(v["bone"].get<std::string>(), out.bone))
    ctx.Fail("\"" + v["bone"].get<std::string>() + "\" is not a bone name");
  out.path = v["path"].get<std::string>();
  return out;
}

struct AnimatorRuntime {
  std::shared_ptr<const AnimatorGraph> ctrl;
  // What ctrl (or the failure) belongs to. Animators of one controller share the text, so the check on
  // each parameter write reads one copy that stays in cache rather than one per animator.
  std::shared_ptr<const std::string> loadedPath;
  uint64_t loadedGeneration = 0;
  bool tried = false;

  // Both arrays are indexed by parameter and have the controller's parameter count; the kind
  // decides which of the two holds the value.
  std::vector<float> floats;
  std::vector<char> flags;  // bools and triggers

  int state = -1;
  float time = 0;
  bool fresh = true;     // the state has not advanced yet: its events at time 0 are still due
  uint64_t entries = 0;  // bumped by every state entry, so an event that changes state ends the old pass

  std::set<std::string> warned;
  bool bonesResolved = false;
  std::array<Ref<Transform>, kBoneCount> boneRefs;

  // What each curve animates, by clip and curve index: found by path once, then reached directly. The
  // pointers are good while no transform has left the hierarchy below the animator since they were last
  // checked (`departures`); when one has, each is checked once through its reference, and a gone one is
  // looked for again on its next use. A target moved out from below stays the curve's target, as it
  // always has, but is then checked through its reference on every use (`strayed`).
  struct Binding {
    Transform* target = nullptr;
    Ref<Transform> ref;
  };
  std::vector<std::vector<Binding>> bindings;
  uint64_t departures = 0;
  bool strayed = false;

  void ClearTargets() {
    bindings.clear();
    strayed = false;
  }

  // After a departure below `root`: drops the bindings whose targets are gone.
  void CheckBindings(const Transform* root) {
    for (auto& clip : bindings)
      for (Binding& b : clip) {
        if (!b.target) continue;
        if (!b.ref) {
          b.target = nullptr;
          b.ref.Reset();
        } else if (!b.target->IsChildOf(root)) {
          strayed = true;
        }
      }
  }
};

VESKO_REGISTER(Animator, "Animator", [](auto& t) {
  t.Field("controller", &Animator::controller);
  t.Field("speed", &Animator::speed);
  t.Field("bones", &Animator::bones);
  t.Field("alwaysAnimate", &Animator::alwaysAnimate);
  t.Method("SetTrigger", static_cast<void (Animator::*)(const std::string&)>(&Animator::SetTrigger));
  t.Method("ResetTrigger", static_cast<void (Animator::*)(const std::string&)>(&Animator::ResetTrigger));
  t.Method("Play", &Animator::Play);
});

Animator::Animator() : rt_(std::make_unique<AnimatorRuntime>()) {}

Animator::~Animator() { Unlist(this); }

// 32-bit FNV-1a over the bytes. The result may be negative, which is fine for an id that is looked
// up and not used as an index. The keys of parameterById must come from the same hash, or lookups
// by name find nothing.
int Animator::StringToHash(const std::string& name) {
  uint32_t hash = 2166136261u;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<int>(hash);
}

const AnimatorGraph* Animator::Controller() const {
  AnimatorRuntime& r = *rt_;
  if (r.tried && *r.loadedPath == controller && r.loadedGeneration == Resources::Generation()) return r.ctrl.get();
  r.tried = true;
  std::shared_ptr<const std::string>& last = World::Get().LaunchState<LiveAnimators>().lastPath;
  if (!last || *last != controller) last = std::make_shared<const std::string>(controller);
  r.loadedPath = last;
  r.loadedGeneration = Resources::Generation();
  std::shared_ptr<const AnimatorGraph> next;
  if (!controller.empty()) {
    try {
      next = AnimatorGraph::Load(controller);
    } catch (const DataError& e) {
      Log::Error("Animator on '" + ObjectName(this) + "': " + e.what());
      BadDataInPlay::Report(e.what());
    }
  }
  if (next == r.ctrl) return r.ctrl.get();
  r.ctrl = std::move(next);
  r.floats.assign(r.ctrl ? r.ctrl->parameters.size() : 0, 0.0f);
  r.flags.assign(r.floats.size(), 0);
  if (r.ctrl)
    for (size_t i = 0; i < r.ctrl->parameters.size(); ++i) {
      r.floats[i] = r.ctrl->parameters[i].defaultFloat;
      r.flags[i] = r.ctrl->parameters[i].defaultBool;
    }
  r.state = -1;
  r.ClearTargets();
  if (r.ctrl) const_cast<Animator*>(this)->EnterState(r.ctrl->defaultState);
  return r.ctrl.get();
}

void Animator::WarnOnce(const std::string& key, const std::string& text) const {
  if (rt_->warned.insert(key).second) Log::Warning("Animator on '" + ObjectName(this) + "': " + text);
}

int Animator::FindParameter(int id, const std::string* name, int kind) const {
  const AnimatorGraph* c = Controller();
  if (!c) return -1;  // the missing or broken controller was reported already
  // Built only for a warning: the game sets parameters every frame.
  auto label = [&] { return name ? "parameter \"" + *name + "\"" : "parameter id " + std::to_string(id); };
  const int index = c->ParameterIndex(id);
  if (index < 0) {
    WarnOnce(label(), label() + " does not exist");
    return -1;
  }
  const AnimatorParameter& p = c->parameters[index];
  if (kind >= 0 && static_cast<int>(p.kind) != kind) {
    static const char* kKinds[] = {"float", "bool", "trigger"};
    WarnOnce(label() + "/" + kKinds[kind], "parameter \"" + p.name + "\" is a " + kKinds[static_cast<int>(p.kind)] +
                                             ", not a " + kKinds[kind]);
    return -1;
  }
  return index;
}

namespace {
constexpr int kFloat = static_cast<int>(AnimatorParameterKind::Float);
constexpr int kBool = static_cast<int>(AnimatorParameterKind::Bool);
constexpr int kTrigger = static_cast<int>(AnimatorParameterKind::Trigger);
}  // namespace

void Animator::SetFloat(int id, float v) {
  if (int i = FindParameter(id, nullptr, kFloat); i >= 0) rt_->floats[i] = v;
}
void Animator::SetFloat(const std::string& name, float v) {
  if (int i = FindParameter(StringToHash(name), &name, kFloat); i >= 0) rt_->floats[i] = v;
}
void Animator::SetBool(int id, bool v) {
  if (int i = FindParameter(id, nullptr, kBool); i >= 0) rt_->flags[i] = v;
}
void Animator::SetBool(const std::string& name, bool v) {
  if (int i = FindParameter(StringToHash(name), &name, kBool); i >= 0) rt_->flags[i] = v;
}
void Animator::SetTrigger(int id) {
  if (int i = FindParameter(id, nullptr, kTrigger); i >= 0) rt_->flags[i] = 1;
}
void Animator::SetTrigger(const std::string& name) {
  if (int i = FindParameter(StringToHash(name), &name, kTrigger); i >= 0) rt_->flags[i] = 1;
}
void Animator::ResetTrigger(int id) {
  if (int i = FindParameter(id, nullptr, kTrigger); i >= 0) rt_->flags[i] = 0;
}
void Animator::ResetTrigger(const std::string& name) {
  if (int i = FindParameter(StringToHash(name), &name, kTrigger); i >= 0) rt_->flags[i] = 0;
}
float Animator::GetFloat(int id) const {
  int i = FindParameter(id, nullptr, kFloat);
  return i >= 0 ? rt_->floats[i] : 0.0f;
}
float Animator::GetFloat(const std::string& name) const {
  int i = FindParameter(StringToHash(name), &name, kFloat);
  return i >= 0 ? rt_->floats[i] : 0.0f;
}
bool Animator::GetBool(int id) const {
  int i = FindParameter(id, nullptr, kBool);
  return i >= 0 && rt_->flags[i];
}
bool Animator::GetBool(const std::string& name) const {
  int i = FindParameter(StringToHash(name), &name, kBool);
  return i >= 0 && rt_->flags[i];
}
bool Animator::GetTrigger(int id) const {
  int i = FindParameter(id, nullptr, kTrigger);
  return i >= 0 && rt_->flags[i];
}
bool Animator::GetTrigger(const std::string& name) const {
  int i = FindParameter(StringToHash(name), &name, kTrigger);
  return i >= 0 && rt_->flags[i];
}
bool Animator::HasParameter(int id) const {
  const AnimatorGraph* c = Controller();
  return c && c->ParameterIndex(id) >= 0;
}
bool Animator::HasParameter(const std::string& name) const { return HasParameter(StringToHash(name)); }

std::string Animator::CurrentStateName() const {
  const AnimatorGraph* c = Controller();
  return c && rt_->state >= 0 ? c->states[rt_->state].name : std::string();
}

float Animator::CurrentStateTime() const { return Controller() ? rt_->time : 0.0f; }

float Animator::CurrentNormalizedTime() const {
  const AnimatorGraph* c = Controller();
  if (!c || rt_->state < 0) return 0;
  int clip = c->states[rt_->state].clip;
  if (clip < 0) return rt_->fresh ? 0.0f : 1.0f;  // nothing to play: done once it has advanced
  return rt_->time / c->clips[clip].length;
}

void Animator::Play(const std::string& state) {
  const AnimatorGraph* c = Controller();
  if (!c) return;
  int s = c->FindState(state);
  if (s < 0) {
    WarnOnce("state/" + state, "no state \"" + state + "\" to play");
    return;
  }
  EnterState(s);
}

// The play time restarts at 0 with no blend from the old pose. The new count tells a running
// FireEvents to stop, even when the same state is entered again.
void Animator::EnterState(int state) {
  rt_->state = state;
  rt_->time = 0;
  rt_->fresh = true;
  ++rt_->entries;
}

void Animator::ResolveBones() const {
  AnimatorRuntime& r = *rt_;
  r.bonesResolved = true;
  for (auto& ref : r.boneRefs) ref.Reset();
  if (!gameObject()) return;
  for (const AnimatorBone& b : bones) {
    int i = static_cast<int>(b.bone);
    if (i < 0 || i >= kBoneCount) continue;
    Transform* t = b.path.empty() ? transform() : transform()->Find(b.path);
    if (!t)
      WarnOnce("bone/" + b.path, std::string("bone ") + BoneName(b.bone) + ": nothing at \"" + b.path + "\"");
    r.boneRefs[i] = Ref<Transform>(t);
  }
}

Transform* Animator::BoneTransform(Bone bone) const {
  int i = static_cast<int>(bone);
  if (i < 0 || i >= kBoneCount) return nullptr;
  if (!rt_->bonesResolved) ResolveBones();
  return rt_->boneRefs[i].TryGet();
}

bool Animator::isHuman() const { return !bones.empty(); }

void Animator::OnEnabled() {
  if (std::find(Live().begin(), Live().end(), this) == Live().end()) Live().push_back(this);
  rt_->ClearTargets();  // the hierarchy may have changed while this was off
  if (const AnimatorGraph* c = Controller()) EnterState(c->defaultState);
}

void Animator::OnDisabled() { Unlist(this); }

void Animator::OnFirstFrame() {
  if (!rt_->bonesResolved) ResolveBones();
}

Transform* Animator::CurveTarget(int clip, size_t curve, const std::string& path) const {
  if (path.empty()) return transform();
  AnimatorRuntime& r = *rt_;
  AnimatorRuntime::Binding& b = r.bindings[clip][curve];
  if (b.target && (!r.strayed || b.ref)) return b.target;
  Transform* t = transform()->Find(path);
  if (!t) WarnOnce("path/" + path, "a curve animates \"" + path + "\", which is not there");
  b.target = t;
  b.ref = Ref<Transform>(t);
  return t;
}

void Animator::ApplyCurves(float clipTime) {
  const AnimatorGraph* c = rt_->ctrl.get();
  const AnimatorState& st = c->states[rt_->state];
  if (st.clip < 0) return;
  const auto& curves = c->clips[st.clip].curves;
  AnimatorRuntime& r = *rt_;
  if (r.bindings.size() <= static_cast<size_t>(st.clip)) r.bindings.resize(c->clips.size());
  if (r.bindings[st.clip].size() != curves.size()) r.bindings[st.clip].resize(curves.size());
  if (const uint64_t departures = transform()->DeparturesBelow(); departures != r.departures) {
    r.departures = departures;
    r.CheckBindings(transform());
  }
  Transform* const self = transform();
  const AnimationClip& clip = c->clips[st.clip];
  // A crowd's rigs are too many to stay in cache: each bone's placement is asked for a few curves ahead,
  // so writing it does not wait on memory.
  constexpr size_t kAhead = 8;
  // (Only while no bone has left the rig: a stray binding may point at a destroyed bone.)
  const bool ask = !r.strayed;
  for (size_t k = 0; ask && k < std::min(kAhead, curves.size()); ++k)
    if (Transform* ahead = r.bindings[st.clip][k].target) __builtin_prefetch(&ahead->localRotation(), 1);
  for (size_t k = 0; k < curves.size(); ++k) {
    const AnimationCurve& curve = curves[k];
    // (The bindings are looked up afresh: a curve before this one may have dropped some.)
    const auto& known = r.bindings[st.clip];
    if (ask && k + kAhead < known.size())
      if (Transform* ahead = known[k + kAhead].target) __builtin_prefetch(&ahead->localRotation(), 1);
    // The usual case inline: a target found before and still good.
    const AnimatorRuntime::Binding& bound = known[k];
    Transform* t = curve.path.empty()                      ? self
                   : bound.target && (!r.strayed || bound.ref) ? bound.target
                                                           : CurveTarget(st.clip, k, curve.path);
    if (!t) continue;
    // Asked again for each curve: what an earlier curve woke may have sampled the clip at another time.
    const CurveSample& sample = Sample(clip, clipTime)[k];
    const size_t i = sample.i, j = sample.j;
    const float blend = sample.blend;
    switch (curve.property) {
      case AnimationCurve::Property::LocalPosition: t->SetLocalPosition(sample.vector); break;
      case AnimationCurve::Property::LocalScale: t->SetLocalScale(sample.vector); break;
      case AnimationCurve::Property::LocalRotation: t->SetLocalRotation(sample.rotation); break;
      case AnimationCurve::Property::Active: {
        bool on = curve.numbers[i] > 0.5f;  // held until the next key
        if (t->gameObject()->IsActivated() != on) {
          t->gameObject()->Activate(on);
          // What that woke or put to sleep may have destroyed targets of the curves still to come.
          if (const uint64_t departures = transform()->DeparturesBelow(); departures != r.departures) {
            r.departures = departures;
            r.CheckBindings(transform());
          }
        }
        break;
      }
      case AnimationCurve::Property::Field: {
        const TypeInfo* type = Registry::Find(curve.component);
        Component* target = type ? t->gameObject()->Find(*type) : nullptr;
        const FieldInfo* field = type ? type->FindField(curve.field) : nullptr;
        if (!target || !field) {
          WarnOnce("field/" + curve.path + "/" + curve.component,
                   "a curve animates " + curve.component + "." + curve.field + " on \"" + curve.path +
                       "\", which has no such component");
          break;
        }
        FieldWriteContext ctx;
        Json value = curve.boolField ? Json(curve.numbers[i] > 0.5f)
                                     : Json(math::Lerp(curve.numbers[i], curve.numbers[j], blend));
        field->read(target, value, ctx);
        break;
      }
    }
  }
}

void Animator::FireEvents(float from, float to, bool inclusive) {
  const AnimatorGraph* c = rt_->ctrl.get();
  const AnimatorState& st = c->states[rt_->state];
  if (st.clip < 0) return;
  const AnimationClip& clip = c->clips[st.clip];
  if (clip.events.empty()) return;
  const float len = clip.length;

  // Every (play time, event) passed in this step, in time order.
  struct Due {
    float at;
    size_t event;
  };
  std::vector<Due> due;
  if (!st.loop) {
    float a = std::min(from, len), b = std::min(to, len);
    for (size_t e = 0; e < clip.events.size(); ++e) {
      float t = clip.events[e].time;
      if ((t > a || (inclusive && t >= a)) && t <= b) due.push_back({t, e});
    }
  } else {
    float a = from;
    if (to - a > len * kMaxPassesPerAdvance) a = to - len * kMaxPassesPerAdvance;
    double firstPass = std::floor(static_cast<double>(a) / len);
    for (size_t e = 0; e < clip.events.size(); ++e) {
      for (double k = firstPass; k <= firstPass + kMaxPassesPerAdvance + 1; ++k) {
        double t = clip.events[e].time + k * len;
        if (t > to) break;
        if (t > a || (inclusive && t >= a)) due.push_back({static_cast<float>(t), e});
      }
    }
    std::stable_sort(due.begin(), due.end(), [](const Due& x, const Due& y) { return x.at < y.at; });
  }

  Ref<Animator> self(this);
  const uint64_t entries = rt_->entries;
  for (const Due& d : due) {
    const AnimationEvent& ev = clip.events[d.event];
    if (!gameObject()->Send(ev.method, ev.arg))
      WarnOnce("event/" + ev.method, "clip \"" + clip.name + "\" calls " + ev.method + ", which nothing here has");
    // The receiver may have switched state, turned this off or destroyed it.
    if (!self || !IsEnabledAndActive() || rt_->entries != entries) return;
  }
}

void Animator::Advance(float seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  const AnimatorGraph* c = Controller();
  if (!c) return;
  AnimatorRuntime& r = *rt_;
  if (r.state < 0) EnterState(c->defaultState);

  // Transitions: the first that holds is taken, and consumes the triggers it tests.
  const int playing = c->states[r.state].clip;  // as CurrentNormalizedTime, without asking for c again
  const float normalized = playing < 0 ? (r.fresh ? 0.0f : 1.0f) : r.time / c->clips[playing].length;
  for (const int index : c->leaving[r.state]) {
    const AnimatorTransition& t = c->transitions[index];
    if (t.hasExitTime && normalized < t.exitTime) continue;
    bool holds = std::all_of(t.conditions.begin(), t.conditions.end(), [&](const AnimatorCondition& cond) {
      switch (cond.test) {
        case AnimatorCondition::Test::IsTrue: return r.flags[cond.parameter] != 0;
        case AnimatorCondition::Test::IsFalse: return r.flags[cond.parameter] == 0;
        case AnimatorCondition::Test::Greater: return r.floats[cond.parameter] > cond.threshold;
        case AnimatorCondition::Test::Less: return r.floats[cond.parameter] < cond.threshold;
      }
      return false;
    });
    if (!holds) continue;
    for (const AnimatorCondition& cond : t.conditions)
      if (c->parameters[cond.parameter].kind == AnimatorParameterKind::Trigger) r.flags[cond.parameter] = 0;
    EnterState(t.to);
    break;
  }

  const AnimatorState& st = c->states[r.state];
  float rate = st.speed * (st.speedParameter >= 0 ? r.floats[st.speedParameter] : 1.0f);
  if (!(rate > 0) || !std::isfinite(rate)) rate = 0;  // a state never plays backwards
  const float from = r.time;
  const bool inclusive = r.fresh;
  r.time = from + seconds * rate;
  r.fresh = false;

  if (st.clip >= 0) {
    float len = c->clips[st.clip].length;
    float clipTime = st.loop ? std::fmod(r.time, len) : std::min(r.time, len);
    Ref<Animator> self(this);
    ApplyCurves(clipTime);
    if (!self || !IsEnabledAndActive()) return;  // a curve turned this object off
    FireEvents(from, r.time, inclusive);
  }
}

namespace {
bool AnyRendererShown(const GameObject* root) {
  for (const Drawer* r : root->FindAllInChildren<Drawer>())
    if (r->enabled()) return true;
  return false;
}
}  // namespace

void Animator::AdvanceAll() {
  // The animators of the pass are the ones listed when it began (an event may list or drop others). The
  // list's storage is borrowed from the module's record and handed back, so a pass allocates nothing.
  std::vector<Ref<Animator>> live = std::move(World::Get().LaunchState<LiveAnimators>().pass);
  live.assign(Live().begin(), Live().end());
  for (const Ref<Animator>& ref : live) {
    Animator* a = ref.TryGet();
    if (!a || !a->IsEnabledAndActive()) continue;
    if (!a->alwaysAnimate && !AnyRendererShown(a->gameObject())) continue;
    World::Guard(a, "Animator", [a] { a->Advance(FrameClock().frameTime * a->speed); });
  }
  live.clear();
  World::Get().LaunchState<LiveAnimators>().pass = std::move(live);
}

}  // namespace engine
