#pragma once
// The built-in meshes the data names ("cube", "sphere", "capsule", "cylinder", "plane", "quad"), built
// on the CPU with outward normals. Sizes follow the usual primitive conventions, which the data and the
// colliders assume: a unit cube and a sphere of diameter 1 centred on the origin; a capsule and a cylinder
// of diameter 1 and height 2 along y; a 10 x 10 plane facing +y; a 1 x 1 quad in xy facing -z.
// Triangles wind counter-clockwise seen from the side their normal points to.
//
// Texture coordinates (u right, v up, as the picture is seen from outside): each cube face, the plane
// and the quad span 0..1; the sphere, capsule and cylinder wrap u once around y and run v 0..1 with
// height; the cylinder's caps lie flat in x and z.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine::gl {

struct MeshVertex {
  vec3 position;
  vec3 normal;
  vec2 uv;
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
