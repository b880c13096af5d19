/*
 * Reads, writes and copies the ragdoll part records and their drives as JSON objects. One list of
 * keys and fields, EachField, serves the reading, the check for unknown keys and the writing of a
 * part, so the three cannot drift apart. Drives have a codec of their own because their numbers
 * may be infinite.
 */
#include "game/ragdoll/ragdoll_property.h"

#include <cmath>

#include "engine/core/registry_codec.h"

namespace engine {

namespace {

using Quorvane::RagdollProperty;
using Quorvane::RigidbodyJointDrive;

// Infinity has no JSON number: it is written as the text "infinity".
Json Number(float v) { return std::isinf(v) ? Json(v > 0 ? "infinity" : "-infinity") : detail::FloatJson(v); }
// The counterpart of Number: the two texts become infinities, and anything else goes to the
// ordinary float codec.
float ReadNumber(const Json& v, LoadContext& ctx) {
  if (v == "infinity") return std::numeric_limits<float>::infinity();
  if (v == "-infinity") return -std::numeric_limits<float>::infinity();
  return FieldCodec<float>::Read(v, ctx);
}

// The record's fields, each read and written by its own codec.
template <class F>
void EachField(RagdollProperty& r, F&& f) {
  // A new field of the record must be added here to be loaded and saved. The keys are the data
  // format, so renaming one makes existing data fail as an unknown key.
  f("name", r.name);
  f("bone", r.bone);
  f("rb", r.rb);
  f("configurableJoint", r.configurableJoint);
  f("mass", r.mass);
  f("drag", r.drag);
  f("angularDrag", r.angularDrag);
  f("xMotion", r.xMotion);
  f("yMotion", r.yMotion);
  f("zMotion", r.zMotion);
  f("angularXMotion", r.angularXMotion);
  f("angularYMotion", r.angularYMotion);
  f("angularZMotion", r.angularZMotion);
  f("angularXDrive", r.angularXDrive);
  f("angularYZDrive", r.angularYZDrive);
}

}  // namespace

RigidbodyJointDrive FieldCodec<RigidbodyJointDrive>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  if (!v.is_object()) detail::WrongType(ctx, kName, v);
  // Starts from the drive's own defaults, not from those of the part that holds it: {"spring": 50}
  // gives a `maximumForce` of 0, although a part without any drive data has infinity.
  RigidbodyJointDrive out;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it.key() == "spring")
      out.positionSpring = ReadNumber(*it, ctx);
    else if (it.key() == "damper")
      out.positionDamper = ReadNumber(*it, ctx);
    else if (it.key() == "maximumForce")
      out.maximumForce = ReadNumber(*it, ctx);
    else
      ctx.Fail("unknown key \"" + it.key() + "\" in a drive (spring, damper, maximumForce)");
  }
  return out;
}

void FieldCodec<RigidbodyJointDrive>::Write(const RigidbodyJointDrive& v, DataOut& data, WriteContext&) {
  data.json() = {{"spring", Number(v.positionSpring)}, {"damper", Number(v.positionDamper)},
          {"maximumForce", Number(v.maximumForce)}};
}

RagdollProperty FieldCodec<RagdollProperty>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  if (!v.is_object()) detail::WrongType(ctx, kName, v);
  RagdollProperty out;
  size_t known = 0;
  EachField(out, [&](const char* key, auto& field) {
    auto it = v.find(key);
    if (it == v.end()) return;
    // Keys in an object are unique, so a count equal to its size proves that each one was
    // recognised. With "name", "bone" and a misspelt "mas", the count is 2 against a size of 3,
    // and the slower pass below finds the name to report.
    ++known;
    field = FieldCodec<std::remove_cvref_t<decltype(field)>>::Read(*it, ctx);
  });
  if (known != v.size())
    for (auto it = v.begin(); it != v.end(); ++it) {
      bool found = false;
      EachField(out, [&](const char* key, auto&) { found = found || it.key() == key; });
      if (!found) ctx.Fail("unknown key \"" + it.key() + "\" in a ragdoll part record");
    }
  return out;
}

void FieldCodec<RagdollProperty>::Write(const RagdollProperty& v, DataOut& data, WriteContext& ctx) {
  Json out = Json::object();
  // EachField takes a record it may change, so the constant input is copied first.
  RagdollProperty copy = v;
  EachField(copy, [&](const char* key, auto& field) {
    out[key] = WriteJson(field, ctx);
  });
  data.json() = out;
}

void FieldCodec<RagdollProperty>::Copy(RagdollProperty& dst, const RagdollProperty& src, const RemapFn& remap) {
  // The plain assignment covers all fields; the two references are then copied again through
  // `remap`. Assigning afterwards would overwrite the remapped references.
  dst = src;
  FieldCodec<Ref<Rigidbody>>::Copy(dst.rb, src.rb, remap);
  FieldCodec<Ref<ConfigurableJoint>>::Copy(dst.configurableJoint, src.configurableJoint, remap);
}

}  // namespace engine
