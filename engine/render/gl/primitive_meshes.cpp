#include "engine/render/gl/primitive_meshes.h"

#include <cmath>

namespace engine::gl {

namespace {
constexpr float kPi = 3.14159265358979f;
// Enough for a round outline at the sizes a phone screen shows runners and props.
constexpr int kSegments = 16;  // around the y axis
constexpr int kRings = 12;     // pole to pole; even, so capsules split at the equator

uint32_t Add(MeshData& m, const vec3& p, const vec3& n, const vec2& uv) {
  m.vertices.push_back({p, glm::normalize(n), uv});
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

// Adds triangle abc wound so that it faces the way its vertex normals point; drops slivers (the
// pole rows of a sphere).
void Triangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
  const vec3& pa = m.vertices[a].position;
  const vec3 face = glm::cross(m.vertices[b].position - pa, m.vertices[c].position - pa);
  if (glm::dot(face, face) < 1e-12f) return;
  vec3 n = m.vertices[a].normal + m.vertices[b].normal + m.vertices[c].normal;
  if (glm::dot(face, n) < 0) std::swap(b, c);
  m.indices.insert(m.indices.end(), {a, b, c});
}

void Quad(MeshData& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Triangle(m, a, b, c);
  Triangle(m, a, c, d);
}

// Rows of kSegments + 1 vertices (the seam repeats so rows close), joined row to row.
void JoinRows(MeshData& m, uint32_t first, int rows) {
  const uint32_t w = kSegments + 1;
  for (int r = 0; r + 1 < rows; ++r)
    for (uint32_t s = 0; s < kSegments; ++s) {
      uint32_t a = first + r * w + s;
      Quad(m, a, a + w, a + w + 1, a + 1);
    }
}

vec3 Around(float theta, float phi) {
  return {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
}

// A sphere of radius 0.5 whose upper half is lifted by `lift` and lower half dropped by it (a capsule
// for lift > 0); the equator row is doubled so the band between the halves is a straight wall.
MeshData RoundBody(float lift) {
  MeshData m;
  int rows = 0;
  for (int i = 0; i <= kRings; ++i) {
    float theta = kPi * i / kRings;
    int copies = (lift > 0 && i == kRings / 2) ? 2 : 1;
    for (int c = 0; c < copies; ++c) {
      float dy = i < kRings / 2 || (i == kRings / 2 && c == 0) ? lift : -lift;
      for (int s = 0; s <= kSegments; ++s) {
        vec3 n = Around(theta, 2 * kPi * s / kSegments);
        vec3 p = n * 0.5f + vec3(0, dy, 0);
        // v by height, so the capsule's straight wall gets its share of the picture.
        Add(m, p, n, {static_cast<float>(s) / kSegments, (p.y + 0.5f + lift) / (1 + 2 * lift)});
      }
      ++rows;
    }
  }
  JoinRows(m, 0, rows);
  return m;
}

MeshData Cube() {
  MeshData m;
  for (int axis = 0; axis < 3; ++axis)
    for (float sign : {-1.0f, 1.0f}) {
      vec3 n(0);
      n[axis] = sign;
      // The picture stands upright on the sides and faces +z on the top and bottom; right is up x
      // the way the viewer looks (-n), which keeps it unmirrored in the scene's left-handed space.
      vec3 v = axis == 1 ? vec3(0, 0, 0.5f) : vec3(0, 0.5f, 0);
      vec3 u = glm::cross(v, -n);
      vec3 c = n * 0.5f;
      uint32_t a = Add(m, c - u - v, n, {0, 0});
      uint32_t b = Add(m, c + u - v, n, {1, 0});
      uint32_t d = Add(m, c + u + v, n, {1, 1});
      uint32_t e = Add(m, c - u + v, n, {0, 1});
      Quad(m, a, b, d, e);
    }
  return m;
}

MeshData Cylinder() {
  MeshData m;
  for (float y : {1.0f, -1.0f})
    for (int s = 0; s <= kSegments; ++s) {
      float phi = 2 * kPi * s / kSegments;
      vec3 n(std::cos(phi), 0, std::sin(phi));
      Add(m, n * 0.5f + vec3(0, y, 0), n, {static_cast<float>(s) / kSegments, (y + 1) * 0.5f});
    }
  JoinRows(m, 0, 2);
  for (float y : {1.0f, -1.0f}) {
    vec3 n(0, y, 0);
    uint32_t centre = Add(m, {0, y, 0}, n, {0.5f, 0.5f});
    for (int s = 0; s <= kSegments; ++s) {
      float phi = 2 * kPi * s / kSegments;
      float x = 0.5f * std::cos(phi), z = 0.5f * std::sin(phi);
      Add(m, {x, y, z}, n, {y > 0 ? x + 0.5f : 0.5f - x, z + 0.5f});  // the bottom is seen from below
    }
    for (uint32_t s = 0; s < kSegments; ++s) Triangle(m, centre, centre + 1 + s, centre + 2 + s);
  }
  return m;
}

MeshData Flat(const vec3& u, const vec3& v, const vec3& n) {
  MeshData m;
  uint32_t a = Add(m, -u - v, n, {0, 0});
  uint32_t b = Add(m, u - v, n, {1, 0});
  uint32_t c = Add(m, u + v, n, {1, 1});
  uint32_t d = Add(m, -u + v, n, {0, 1});
  Quad(m, a, b, c, d);
  return m;
}
}  // namespace

bool PrimitiveFromName(std::string_view name, PrimitiveMesh& out) {
  static constexpr std::string_view kNames[kPrimitiveMeshCount] = {"cube",     "sphere", "capsule",
                                                                   "cylinder", "plane",  "quad"};
  for (int i = 0; i < kPrimitiveMeshCount; ++i)
    if (name == kNames[i]) {
      out = static_cast<PrimitiveMesh>(i);
      return true;
    }
  return false;
}

MeshData BuildPrimitive(PrimitiveMesh mesh) {
  switch (mesh) {
    case PrimitiveMesh::Cube: return Cube();
    case PrimitiveMesh::Sphere: return RoundBody(0);
    case PrimitiveMesh::Capsule: return RoundBody(0.5f);
    case PrimitiveMesh::Cylinder: return Cylinder();
    case PrimitiveMesh::Plane: return Flat({5, 0, 0}, {0, 0, 5}, {0, 1, 0});
    case PrimitiveMesh::Quad: return Flat({0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
  }
  return {};
}

}  // namespace engine::gl
