/*
 * Turns a controller's JSON document into an AnimatorGraph in which names have become indices, so
 * bad data fails at load with a DataError rather than during a frame. Load looks in a cache keyed
 * by file path and, on a miss, hands the parsed document to a Reader, which fills the graph
 * section by section. The order of sections matters: states refer to clips and parameters, and
 * transitions refer to states and parameters, so what is referred to must already be in the graph.
 * The result is shared as const between the callers that name the same file.
 */
#include "engine/anim/animator_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <glm/gtc/constants.hpp>
#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/registry.h"
#include "engine/data/data_error.h"
#include "engine/data/data_file.h"
#include "engine/data/resources.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// Reads one controller document; every problem names the file and where in it.
class Reader {
 public:
  // The name is used in error texts and copied into the graph; the Reader opens no file itself.
  explicit Reader(std::string file) : file_(std::move(file)) {}

  // Builds a fresh graph and returns it once the sections have passed; a Fail on the way throws,
  // so a half-read graph does not get out. Clips come before states here, whatever their order in
  // the file, because a state's clip name is looked up among the clips already read.
  std::shared_ptr<const AnimatorGraph> Run(const Json& doc) {
    auto c = std::make_shared<AnimatorGraph>();
    c->file = file_;
    if (!doc.is_object()) Fail("", "the file must hold one JSON object");
    Keys(doc, "", {"parameters", "defaultState", "states", "transitions", "clips"});

    // The contains test has to come first: operator[] on a const nlohmann object has undefined
    // behaviour for a missing key. The same pattern guards the optional keys further down.
    if (doc.contains("parameters")) ReadParameters(*c, List(doc["parameters"], "parameters"));
    if (doc.contains("clips")) ReadClips(*c, doc["clips"]);
    if (!doc.contains("states")) Fail("", "no \"states\"");
    ReadStates(*c, List(doc["states"], "states"));
    // Without this check defaultState, which starts as 0, would index an empty list.
    if (c->states.empty()) Fail("states", "a controller needs at least one state");
    if (doc.contains("defaultState")) {
      std::string name = Text(doc["defaultState"], "defaultState");
      c->defaultState = c->FindState(name);
      if (c->defaultState < 0) Fail("defaultState", "no state \"" + name + "\"");
    }
    if (doc.contains("transitions")) ReadTransitions(*c, List(doc["transitions"], "transitions"));
    // Works out the candidates per state. With states idle 0, run 1, attack 2 and transitions any
    // to run (0), run to idle (1), attack to run (2), the lists become idle {0}, run {1}, attack
    // {0, 2}. Walking the transitions by rising index keeps their order of priority within each
    // list.
    c->leaving.resize(c->states.size());
    for (size_t s = 0; s < c->states.size(); ++s)
      for (size_t i = 0; i < c->transitions.size(); ++i) {
        const AnimatorTransition& t = c->transitions[i];
        // An "any" transition is left out of the list of its own target, so it cannot restart the
        // state it leads to. One that names its state explicitly is tested by "from" alone, so
        // "run" to "run" is kept and does re-enter.
        if (t.from >= 0 ? t.from == static_cast<int>(s) : t.to != static_cast<int>(s))
          c->leaving[s].push_back(static_cast<int>(i));
      }
    return c;
  }

 private:
  // Being noreturn lets callers go on without an else: after a failed check the code below may
  // rely on the value being good. An empty place is left out of the message, giving "file:
  // problem" instead of "file: place: problem".
  [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
    throw DataError(file_ + ": " + (where.empty() ? "" : where + ": ") + problem);
  }

  // Makes a misspelt key an error instead of a setting that silently stays at its default. The
  // value must already be known to be an object, since key() throws on the iterators of an array.
  // A new key in the format has to be added to the list at the call as well.
  void Keys(const Json& obj, const std::string& where, std::initializer_list<const char*> allowed) const {
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (std::none_of(allowed.begin(), allowed.end(), [&](const char* k) { return it.key() == k; }))
        Fail(where, "unknown key \"" + it.key() + "\"");
  }
  // Returns the argument itself, not a copy, so the result lives only as long as the document
  // passed to Run. List does the same.
  const Json& Object(const Json& v, const std::string& where) const {
    if (!v.is_object()) Fail(where, "expected an object, got " + ShortJson(v));
    return v;
  }
  const Json& List(const Json& v, const std::string& where) const {
    if (!v.is_array()) Fail(where, "expected a list, got " + ShortJson(v));
    return v;
  }
  std::string Text(const Json& v, const std::string& where) const {
    if (!v.is_string()) Fail(where, "expected text, got " + ShortJson(v));
    return v.get<std::string>();
  }
  // The range is tested while the value is still a double, because converting one beyond float's
  // range is undefined. 1e39 is refused here, as the largest float is about 3.4e38.
  float Number(const Json& v, const std::string& where) const {
    if (!v.is_number()) Fail(where, "expected a number, got " + ShortJson(v));
    double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) Fail(where, "the number is out of range");
    return static_cast<float>(d);
  }
  bool Bool(const Json& v, const std::string& where) const {
    if (!v.is_boolean()) Fail(where, "expected true or false, got " + ShortJson(v));
    return v.get<bool>();
  }
  vec3 Vector(const Json& v, const std::string& where) const {
    if (!v.is_array() || v.size() != 3) Fail(where, "expected [x, y, z], got " + ShortJson(v));
    return {Number(v[0], where), Number(v[1], where), Number(v[2], where)};
  }
  static std::string At(const std::string& list, size_t i) { return list + "[" + std::to_string(i) + "]"; }

  void ReadParameters(AnimatorGraph& c, const Json& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      std::string where = At("parameters", i);
      const Json& p = Object(list[i], where);
      Keys(p, where, {"name", "kind", "default"});
      // The kind and defaults not given in the file stay as the struct sets them: a float starts
      // at 0, a bool at false.
      AnimatorParameter param;
      if (!p.contains("name")) Fail(where, "no \"name\"");
      param.name = Text(p["name"], where + ".name");
      if (param.name.empty()) Fail(where, "the name is empty");
      where = "parameter \"" + param.name + "\"";
      if (!p.contains("kind")) Fail(where, "no \"kind\" (float, bool or trigger)");
      std::string kind = Text(p["kind"], where + ".kind");
      if (kind == "float") {
        param.kind = AnimatorParameterKind::Float;
        if (p.contains("default")) param.defaultFloat = Number(p["default"], where + ".default");
      } else if (kind == "bool") {
        param.kind = AnimatorParameterKind::Bool;
        if (p.contains("default")) param.defaultBool = Bool(p["default"], where + ".default");
      } else if (kind == "trigger") {
        param.kind = AnimatorParameterKind::Trigger;
        if (p.contains("default")) Fail(where, "a trigger has no default");
      } else {
        Fail(where, "unknown kind \"" + kind + "\" (float, bool or trigger)");
      }
      // The id is a 32-bit hash, so two different names can share one. Both that and a repeated
      // name are refused, which keeps one id for one parameter; the message tells the two cases
      // apart.
      param.id = Animator::StringToHash(param.name);
      if (auto it = c.parameterById.find(param.id); it != c.parameterById.end()) {
        const std::string& other = c.parameters[it->second].name;
        Fail(where, other == param.name ? "declared twice" : "its id is the same as that of \"" + other + "\"");
      }
      // The size before the push is the index the parameter is about to get: 0 for the first, 1
      // for the second. The map, parameterIds and parameters must grow together or the lookups
      // point at the wrong entry.
      c.parameterById[param.id] = static_cast<int>(c.parameters.size());
      c.parameterIds.push_back(param.id);
      c.parameters.push_back(std::move(param));
    }
  }

  // Finds a parameter by hash, then compares the name too: an undeclared name could hash to the id
  // of a declared one and would otherwise pick that parameter.
  int Parameter(const AnimatorGraph& c, const std::string& name, const std::string& where) const {
    auto it = c.parameterById.find(Animator::StringToHash(name));
    if (it == c.parameterById.end() || c.parameters[it->second].name != name) Fail(where, "no parameter \"" + name + "\"");
    return it->second;
  }

  // Clips are an object keyed by name, not a list, so their indices follow the iteration order of
  // the JSON object. Refer to a clip through the index found by name, not by its place in the
  // file.
  void ReadClips(AnimatorGraph& c, const Json& clips) {
    Object(clips, "clips");
    for (auto it = clips.begin(); it != clips.end(); ++it) {
      std::string where = "clip \"" + it.key() + "\"";
      const Json& j = Object(it.value(), where);
      Keys(j, where, {"length", "curves", "events"});
      AnimationClip clip;
      clip.name = it.key();
      if (!j.contains("length")) Fail(where, "no \"length\" (seconds)");
      // The length must be set before the curves and events are read, since both check their times
      // against it. It must also be above 0 because normalised time is a division by it.
      clip.length = Number(j["length"], where + ".length");
      if (!(clip.length > 0)) Fail(where, "the length must be more than 0 seconds");
      if (j.contains("curves")) {
        const Json& curves = List(j["curves"], where + ".curves");
        for (size_t i = 0; i < curves.size(); ++i) clip.curves.push_back(ReadCurve(curves[i], clip, where + "." + At("curves", i)));
      }
      if (j.contains("events")) {
        const Json& events = List(j["events"], where + ".events");
        for (size_t i = 0; i < events.size(); ++i) clip.events.push_back(ReadEvent(events[i], clip, where + "." + At("events", i)));
        // Stable, so events at the same time keep their file order: times 0.3 (A), 0.1 (B), 0.3
        // (C) become B, A, C.
        std::stable_sort(clip.events.begin(), clip.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
      }
      c.clips.push_back(std::move(clip));
    }
  }

  // Reads one curve and fills the value list that suits its property, in step with times, so that
  // key i has its value at index i. The clip is still being built when it is passed in; only its
  // length is used.
  AnimationCurve ReadCurve(const Json& v, const AnimationClip& clip, const std::string& where) const {
    const Json& j = Object(v, where);
    Keys(j, where, {"path", "property", "component", "field", "keys"});
    AnimationCurve curve;
    if (j.contains("path")) curve.path = Text(j["path"], where + ".path");
    // Either key marks a field curve, so giving just one of the two gets an error about the
    // missing partner rather than one about "property".
    bool isField = j.contains("component") || j.contains("field");
    if (isField) {
      if (j.contains("property")) Fail(where, "give either \"property\" or \"component\" and \"field\"");
      if (!j.contains("component") || !j.contains("field")) Fail(where, "a field curve needs \"component\" and \"field\"");
      curve.property = AnimationCurve::Property::Field;
      curve.component = Text(j["component"], where + ".component");
      curve.field = Text(j["field"], where + ".field");
      // The component type and the field are looked up in the registry at load, so the type must
      // be registered before a controller that animates it is read.
      const TypeInfo* type = Registry::Find(curve.component);
      if (!type) Fail(where, "no component type \"" + curve.component + "\"");
      const FieldInfo* field = type->FindField(curve.field);
      if (!field) Fail(where, curve.component + " has no field \"" + curve.field + "\"");
      using Number = FieldCodec<float>;
      // Number is here the alias for the float codec declared just above, which hides the method
      // Number until the block ends. The field's codec name decides between stepped true/false
      // keys and blended numbers.
      if (field->typeName == FieldCodec<bool>::kName)
        curve.boolField = true;
      else if (field->typeName != Number::kName)
        Fail(where, "field \"" + curve.field + "\" of " + curve.component + " is " + field->typeName +
                        "; only number and bool fields can be animated");
    } else {
      if (!j.contains("property")) Fail(where, "no \"property\" (localPosition, localRotation, localScale, active)");
      std::string p = Text(j["property"], where + ".property");
      if (p == "localPosition")
        curve.property = AnimationCurve::Property::LocalPosition;
      else if (p == "localRotation")
        curve.property = AnimationCurve::Property::LocalRotation;
      else if (p == "localScale")
        curve.property = AnimationCurve::Property::LocalScale;
      else if (p == "active")
        curve.property = AnimationCurve::Property::Active;
      else
        Fail(where, "unknown property \"" + p + "\" (localPosition, localRotation, localScale, active)");
    }
    if (!j.contains("keys")) Fail(where, "no \"keys\"");
    const Json& keys = List(j["keys"], where + ".keys");
    // With at least one key there is always a value to hold before the first key and after the
    // last.
    if (keys.empty()) Fail(where, "a curve needs at least one key");
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string at = where + "." + At("keys", i);
      const Json& k = Object(keys[i], at);
      Keys(k, at, {"time", "value"});
      if (!k.contains("time") || !k.contains("value")) Fail(at, "a key needs \"time\" and \"value\"");
      float t = Number(k["time"], at + ".time");
      if (t < 0 || t > clip.length) Fail(at, "time " + k["time"].dump() + " is outside the clip (0 to its length)");
      // Equal times are refused as well as falling ones, so the gap between neighbouring keys is
      // above 0 and a blend can be taken as a fraction of it.
      if (!curve.times.empty() && t <= curve.times.back()) Fail(at, "key times must go up");
      curve.times.push_back(t);
      const Json& value = k["value"];
      // Only one of vectors, rotations and numbers is filled, chosen by the property, and the
      // other two stay empty. A new property needs a case here, or its times would have no values
      // beside them.
      switch (curve.property) {
        case AnimationCurve::Property::LocalPosition:
        case AnimationCurve::Property::LocalScale:
          curve.vectors.push_back(Vector(value, at + ".value"));
          break;
        case AnimationCurve::Property::LocalRotation:
          // Angles become quaternions once, at load, so the arcs below and the blending work on
          // rotations rather than on angles.
          curve.rotations.push_back(math::Euler(Vector(value, at + ".value")));
          break;
        case AnimationCurve::Property::Active:
          curve.numbers.push_back(Bool(value, at + ".value") ? 1.0f : 0.0f);
          break;
        case AnimationCurve::Property::Field:
          curve.numbers.push_back(curve.boolField ? (Bool(value, at + ".value") ? 1.0f : 0.0f) : Number(value, at + ".value"));
          break;
      }
    }
    // The arc from each rotation key to the next, worked out as glm::slerp does it.
    for (size_t i = 0; i + 1 < curve.rotations.size(); ++i) {
      // There is one arc fewer than there are keys, and none for curves without rotations. Writing
      // the loop test as i + 1 < size avoids the wrap that size - 1 would give for an empty list.
      AnimationCurve::Arc arc;
      // The dot product is the cosine of half the turn between the keys. Keys at 30 and -30
      // degrees about x are 60 degrees apart, so it is about 0.866, the angle is about 0.524
      // radians and the sine 0.5.
      float cosTheta = glm::dot(curve.rotations[i], curve.rotations[i + 1]);
      // A quaternion and its negation are the same rotation, so a negative cosine means the long
      // way round. With -0.866, negating the second key gives 0.866: a turn of 60 degrees instead
      // of 300.
      if (cosTheta < 0) {
        arc.flip = true;
        cosTheta = -cosTheta;
      }
      // Nearly equal keys have a sine close to 0, which slerp would divide by, and rounding can
      // lift the cosine just above 1, where acos gives NaN. Such arcs leave angle and sine at 0,
      // so whoever blends must look at linear first.
      arc.linear = cosTheta > 1 - glm::epsilon<float>();
      if (!arc.linear) {
        arc.angle = std::acos(cosTheta);
        arc.sine = std::sin(arc.angle);
      }
      curve.arcs.push_back(arc);
    }
    return curve;
  }

  AnimationEvent ReadEvent(const Json& v, const AnimationClip& clip, const std::string& where) const {
    const Json& j = Object(v, where);
    Keys(j, where, {"time", "method", "arg"});
    AnimationEvent e;
    if (!j.contains("time") || !j.contains("method")) Fail(where, "an event needs \"time\" and \"method\"");
    e.time = Number(j["time"], where + ".time");
    if (e.time < 0 || e.time > clip.length) Fail(where, "time " + j["time"].dump() + " is outside the clip (0 to its length)");
    e.method = Text(j["method"], where + ".method");
    if (e.method.empty()) Fail(where, "the method name is empty");
    if (j.contains("arg")) {
      const Json& a = j["arg"];
      // The order of the tests matters: is_number is also true for whole numbers, so the integer
      // case has to come before it. Thus 1 is passed as an int and 1.0 as a float. Without "arg"
      // the event keeps a default MessageArg.
      if (a.is_boolean())
        e.arg = a.get<bool>();
      else if (a.is_string())
        e.arg = a.get<std::string>();
      else if (a.is_number_integer()) {
        // nlohmann/json keeps signed and unsigned integers apart, and reading a large unsigned one
        // as int64_t could wrap to a negative. Each is compared in its own type before narrowing:
        // 3000000000 is refused, being above 2147483647.
        bool fits = a.is_number_unsigned() ? a.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())
                                           : a.get<int64_t>() >= std::numeric_limits<int>::min() &&
                                                 a.get<int64_t>() <= std::numeric_limits<int>::max();
        if (!fits) Fail(where + ".arg", "the number " + a.dump() + " is out of range");
        e.arg = a.get<int>();
      } else if (a.is_number())
        e.arg = Number(a, where + ".arg");
      else
        Fail(where + ".arg", "expected a number, text or bool, got " + ShortJson(a));
    }
    return e;
  }

  void ReadStates(AnimatorGraph& c, const Json& list) {
    for (size_t i = 0; i < list.size(); ++i) {
      std::string where = At("states", i);
      const Json& j = Object(list[i], where);
      Keys(j, where, {"name", "clip", "speed", "speedParameter", "loop"});
      AnimatorState s;
      if (!j.contains("name")) Fail(where, "no \"name\"");
      s.name = Text(j["name"], where + ".name");
      // "any" is what a transition's "from" uses for every state, so a state of that name could
      // not be told apart from it. An empty name would look like CurrentStateName's answer for
      // having no controller.
      if (s.name.empty() || s.name == "any") Fail(where, "a state cannot be called \"" + s.name + "\"");
      where = "state \"" + s.name + "\"";
      // The state itself is not in the list yet, so a hit is an earlier one of the same name.
      if (c.FindState(s.name) >= 0) Fail(where, "declared twice");
      if (j.contains("clip")) {
        std::string clip = Text(j["clip"], where + ".clip");
        // Clip names are keys of one object and so unique; at most one matches. A state without
        // "clip" skips this and keeps -1, meaning it plays none.
        for (size_t k = 0; k < c.clips.size(); ++k)
          if (c.clips[k].name == clip) s.clip = static_cast<int>(k);
        if (s.clip < 0) Fail(where, "no clip \"" + clip + "\"");
      }
      if (j.contains("speed")) s.speed = Number(j["speed"], where + ".speed");
      // Zero passes: such a state stands still in its clip. The check covers only this fixed
      // factor, not the value a speed parameter may hold later.
      if (s.speed < 0) Fail(where, "the speed cannot be negative");
      if (j.contains("speedParameter")) {
        std::string name = Text(j["speedParameter"], where + ".speedParameter");
        s.speedParameter = Parameter(c, name, where + ".speedParameter");
        if (c.parameters[s.speedParameter].kind != AnimatorParameterKind::Float)
          Fail(where, "speed parameter \"" + name + "\" is not a float");
      }
      if (j.contains("loop")) s.loop = Bool(j["loop"], where + ".loop");
      c.states.push_back(std::move(s));
    }
  }

  void ReadTransitions(AnimatorGraph& c, const Json& list) {
    // Two lists sort the transitions by kind while each keeps its file order. For a file with run
    // to idle, any to run, attack to run, the joined order is any to run, run to idle, attack to
    // run.
    std::vector<AnimatorTransition> fromAny, fromState;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string where = At("transitions", i);
      const Json& j = Object(list[i], where);
      Keys(j, where, {"from", "to", "conditions", "exitTime"});
      AnimatorTransition t;
      if (!j.contains("from") || !j.contains("to")) Fail(where, "a transition needs \"from\" and \"to\"");
      std::string from = Text(j["from"], where + ".from");
      // from stays -1 for "any", and the test of t.from below relies on that to choose the list.
      if (from != "any") {
        t.from = c.FindState(from);
        if (t.from < 0) Fail(where, "no state \"" + from + "\"");
      }
      std::string to = Text(j["to"], where + ".to");
      t.to = c.FindState(to);
      if (t.to < 0) Fail(where, "no state \"" + to + "\"");
      if (j.contains("exitTime")) {
        t.hasExitTime = true;
        t.exitTime = Number(j["exitTime"], where + ".exitTime");
        if (t.exitTime < 0) Fail(where, "the exit time cannot be negative");
      }
      if (j.contains("conditions")) {
        const Json& conds = List(j["conditions"], where + ".conditions");
        for (size_t k = 0; k < conds.size(); ++k) t.conditions.push_back(ReadCondition(c, conds[k], where + "." + At("conditions", k)));
      }
      // With neither, nothing would hold the transition back and its state would be left at once.
      if (t.conditions.empty() && !t.hasExitTime) Fail(where, "a transition needs conditions, an exit time or both");
      (t.from < 0 ? fromAny : fromState).push_back(std::move(t));
    }
    c.transitions = std::move(fromAny);
    c.transitions.insert(c.transitions.end(), fromState.begin(), fromState.end());
  }

  // Checks a condition against the kind of its parameter, so a threshold goes with floats and a
  // true/false test with bools and triggers. A condition keeps the parameter's index, which stays
  // good because parameters are not added after ReadParameters.
  AnimatorCondition ReadCondition(const AnimatorGraph& c, const Json& v, const std::string& where) const {
    const Json& j = Object(v, where);
    Keys(j, where, {"parameter", "is", "greater", "less"});
    if (!j.contains("parameter")) Fail(where, "no \"parameter\"");
    AnimatorCondition cond;
    std::string name = Text(j["parameter"], where + ".parameter");
    cond.parameter = Parameter(c, name, where);
    // Counts how many of the three tests are given. More than one is refused here; none is left to
    // the switch, because a trigger may be named alone.
    int tests = static_cast<int>(j.contains("is")) + j.contains("greater") + j.contains("less");
    if (tests > 1) Fail(where, "give one of \"is\", \"greater\" and \"less\"");
    switch (c.parameters[cond.parameter].kind) {
      case AnimatorParameterKind::Trigger:
        // {"parameter": "Jump"} and the same with "is": true mean the same thing. "is": false is
        // refused, so a transition cannot wait for a trigger to be unset.
        if (j.contains("greater") || j.contains("less") || (j.contains("is") && !Bool(j["is"], where + ".is")))
          Fail(where, "trigger \"" + name + "\" can only be tested as set");
        cond.test = AnimatorCondition::Test::IsTrue;
        break;
      case AnimatorParameterKind::Bool:
        if (!j.contains("is")) Fail(where, "bool \"" + name + "\" is tested with \"is\": true or false");
        cond.test = Bool(j["is"], where + ".is") ? AnimatorCondition::Test::IsTrue : AnimatorCondition::Test::IsFalse;
        break;
      case AnimatorParameterKind::Float:
        if (j.contains("greater")) {
          cond.test = AnimatorCondition::Test::Greater;
          cond.threshold = Number(j["greater"], where + ".greater");
        } else if (j.contains("less")) {
          cond.test = AnimatorCondition::Test::Less;
          cond.threshold = Number(j["less"], where + ".less");
        } else {
          Fail(where, "float \"" + name + "\" is tested with \"greater\" or \"less\"");
        }
        break;
    }
    return cond;
  }

  std::string file_;
};

// Graphs already read, keyed by normalised file path, along with the Resources generation they
// were read under.
struct Cache {
  uint64_t generation = 0;
  std::map<std::string, std::shared_ptr<const AnimatorGraph>> byPath;
};

}  // namespace

// Compares names one by one and returns -1 for no match, which callers must test before using it
// as an index. While states are being read it sees just those added so far.
int AnimatorGraph::FindState(const std::string& name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<const AnimatorGraph> AnimatorGraph::Load(const std::string& path) {
  static Cache cache;
  // A changed generation drops all the graphs at once, not just the one asked for. Animators still
  // holding a shared_ptr keep their old graph alive; a new Load reads the file again.
  if (cache.generation != Resources::Generation()) {
    cache.byPath.clear();
    cache.generation = Resources::Generation();
  }
  std::filesystem::path file;
  try {
    file = Resources::FileOf(path);
  } catch (const DataError& e) {
    // Rethrown with a prefix so that a bad path is reported as a controller's, since FileOf does
    // not know what the path is for.
    throw DataError(std::string("animator controller: ") + e.what());
  }
  // Normalising brings spellings such as "a/./x.json" and "a/x.json" to one key, so they share one
  // graph.
  std::string key = file.lexically_normal().generic_string();
  if (auto it = cache.byPath.find(key); it != cache.byPath.end()) return it->second;
  std::string shown = Resources::DisplayName(file);
  // If reading or checking throws, the line that stores the graph is not reached. A broken file is
  // thus not remembered, and the next Load of it reads it afresh and throws again unless it has
  // been mended.
  auto controller = Reader(shown).Run(ReadJsonFile(file, shown));
  cache.byPath[key] = controller;
  return controller;
}

}  // namespace engine
