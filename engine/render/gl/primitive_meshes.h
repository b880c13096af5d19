#pragma once
// The built-in meshes the data names ("cube", "sphere", "capsule", "cylinder", "plane", "quad"), built
// on the CPU with outward normals. Sizes follow the usual primitive conventions, which the data and the
// colliders assume: a unit cube and a sphere of diameter 1 centred on the origin; a capsule and a cylinder
// of diameter 1 and height 2 along y; a 10 x 10 plane facing +y; a 1 x 1 quad in xy facing -z.
// Triangles wind counter-clockwise seen from the side their normal points to.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine::gl {

struct MeshVertex {
  Vector3 position;
  Vector3 normal;
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // triangles
};

enum class PrimitiveMesh { Cube, Sphere, Capsule, Cylinder, Plane, Quad };
inline constexpr int kPrimitiveMeshCount = 6;

// The primitive a mesh name stands for; false for a name that is none of them.
bool PrimitiveFromName(std::string_view name, PrimitiveMesh& out);
MeshData BuildPrimitive(PrimitiveMesh mesh);

}  // namespace engine::gl
