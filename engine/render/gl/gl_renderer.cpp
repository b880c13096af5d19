#include "engine/render/gl/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/gl/driver_allocations.h"
#include "engine/render/gl/primitive_meshes.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/ui/graphics.h"

namespace engine::gl {

Vector3 Lighting::ToLight() { return glm::normalize(Vector3(0.35f, 0.85f, -0.4f)); }

namespace {

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModelViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
void main() {
  vNormal = uNormalMatrix * aNormal;
  gl_Position = uModelViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uToLight;
uniform vec2 uLight;  // ambient, diffuse; (1, 0) draws unlit
out vec4 fragColor;
void main() {
  float len = length(vNormal);
  vec3 n = len > 1e-6 ? vNormal / len : vec3(0.0, 1.0, 0.0);
  if (!gl_FrontFacing) n = -n;
  float shade = uLight.x + uLight.y * max(dot(n, uToLight), 0.0);
  fragColor = vec4(uColor.rgb * shade, uColor.a);
}
)";

// Particles of one playing system: a fixed ring of billboards that drift out from the emitter and fade.
constexpr int kParticlesPerSystem = 14;
constexpr float kParticleLife = 0.8f;

// Materials flagged transparent in any of the ways the data can say it, or with a colour that is not
// fully opaque.
bool IsTransparent(const Material* m, const Color& c) {
  // Names built once: looked up for every renderer every frame.
  static const std::string kMode = "_Mode", kSurface = "_Surface", kAlphaBlend = "_ALPHABLEND_ON",
                           kTransparentSurface = "_SURFACE_TYPE_TRANSPARENT";
  if (c.a < 0.999f) return true;
  if (!m) return false;
  if (m->renderQueue > 2500) return true;
  if (!m->floats.empty() && (m->GetFloat(kMode) >= 2 || m->GetFloat(kSurface) >= 1)) return true;
  return !m->keywords.empty() && (m->IsKeywordEnabled(kAlphaBlend) || m->IsKeywordEnabled(kTransparentSurface));
}

float Hash01(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return (x & 0xffffff) / float(0x1000000);
}

bool Finite(const Matrix4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

GLuint Compile(GLenum type, const char* source, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::string text(log);
    std::replace(text.begin(), text.end(), '\n', ' ');
    error = std::string("the renderer's ") + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            " shader does not compile: " + text;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

}  // namespace

struct GlRenderer::Impl {
  struct Mesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
  };
  enum class Kind : uint8_t { Lit, Unlit, Billboard };
  // One thing to draw, gathered once per frame and drawn by every camera.
  struct Item {
    Matrix4 model;   // billboards: translation only, the size in [0][0]
    Color color;
    Vector3 centre;  // sorting point
    int queue = 2000;
    uint8_t mesh = 0;
    Kind kind = Kind::Lit;
    bool transparent = false;
  };
  struct Overlay {
    int sortingOrder;
    int sequence;
    Color color;
  };

  GLuint program = 0;
  GLint uMvp = -1, uNormal = -1, uColor = -1, uToLight = -1, uLight = -1;
  std::array<Mesh, kPrimitiveMeshCount> meshes{};
  GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0;
  int width = 0, height = 0;
  bool drawn = false;

  // Reused from frame to frame, so a steady scene draws without allocating.
  std::vector<Item> items;
  std::vector<uint32_t> opaque, transparent;
  std::vector<float> distance;
  std::vector<const Camera*> cameras;
  std::vector<Overlay> overlays;
  std::unordered_set<std::string> unknownMeshes;  // warned about once each

  std::weak_ptr<int> installed;

  ~Impl() {
    for (Mesh& m : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteRenderbuffers(1, &depthBuffer);
    glDeleteProgram(program);
  }

  void Draw(const Item& item, const Matrix4& viewProjection, const Camera& camera, int& boundMesh, int& frontFace,
            bool& cull) {
    Matrix4 model = item.model;
    if (item.kind == Kind::Billboard) {
      // Faces the camera: the camera's right and up span the quad.
      Transform* t = camera.transform();
      float size = item.model[0][0];
      Vector3 centre(item.model[3]);
      model = Matrix4(Vector4(t->right() * size, 0), Vector4(t->up() * size, 0), Vector4(-t->forward(), 0),
                      Vector4(centre, 1));
    }
    Matrix4 mvp = viewProjection * model;
    glUniformMatrix4fv(uMvp, 1, GL_FALSE, &mvp[0][0]);
    if (item.kind == Kind::Lit) {
      glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
      glUniformMatrix3fv(uNormal, 1, GL_FALSE, &normal[0][0]);
      glUniform2f(uLight, Lighting::kAmbient, Lighting::kDiffuse);
    } else {
      glUniform2f(uLight, 1, 0);
    }
    glUniform4f(uColor, item.color.r, item.color.g, item.color.b, item.color.a);
    // Flat things show both sides; solids cull their back faces. The camera's view mirrors z (the scene
    // is left-handed), so counter-clockwise triangles arrive clockwise, unless the model mirrors too.
    bool wantCull = item.kind == Kind::Lit;
    if (wantCull != cull) {
      cull = wantCull;
      cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    }
    if (cull) {
      int face = glm::determinant(glm::mat3(model)) < 0 ? GL_CCW : GL_CW;
      if (face != frontFace) {
        frontFace = face;
        glFrontFace(face);
      }
    }
    if (boundMesh != item.mesh) {
      boundMesh = item.mesh;
      glBindVertexArray(meshes[item.mesh].vao);
    }
    glDrawElements(GL_TRIANGLES, meshes[item.mesh].count, GL_UNSIGNED_INT, nullptr);
  }
};

std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->Init(error)) return nullptr;
  return r;
}

GlRenderer::~GlRenderer() = default;

bool GlRenderer::Init(std::string& error) {
  DriverAllocations driver;
  if (epoxy_gl_version() < 33) {
    error = "the renderer needs OpenGL 3.3, and the context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return false;
  }
  impl_ = std::make_unique<Impl>();
  Impl& g = *impl_;
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader, error);
  if (!vs) return false;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  g.program = glCreateProgram();
  glAttachShader(g.program, vs);
  glAttachShader(g.program, fs);
  glLinkProgram(g.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(g.program, GL_LINK_STATUS, &linked);
  if (!linked) {
    error = "the renderer's shaders do not link";
    return false;
  }
  g.uMvp = glGetUniformLocation(g.program, "uModelViewProjection");
  g.uNormal = glGetUniformLocation(g.program, "uNormalMatrix");
  g.uColor = glGetUniformLocation(g.program, "uColor");
  g.uToLight = glGetUniformLocation(g.program, "uToLight");
  g.uLight = glGetUniformLocation(g.program, "uLight");

  for (int i = 0; i < kPrimitiveMeshCount; ++i) {
    MeshData data = BuildPrimitive(static_cast<PrimitiveMesh>(i));
    Impl::Mesh& m = g.meshes[i];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, data.vertices.size() * sizeof(MeshVertex), data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, data.indices.size() * sizeof(uint32_t), data.indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    m.count = static_cast<GLsizei>(data.indices.size());
  }
  glBindVertexArray(0);

  glGenFramebuffers(1, &g.fbo);
  glGenRenderbuffers(1, &g.colorBuffer);
  glGenRenderbuffers(1, &g.depthBuffer);
  EnsureTarget(Screen::width, Screen::height);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "the renderer's framebuffer is incomplete (status " + std::to_string(status) + ")";
    return false;
  }
  WarmUp();
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    error = "OpenGL error " + std::to_string(e) + " while setting up the renderer";
    return false;
  }
  return true;
}

// One opaque and one blended draw, so the driver builds its shader compiler and pipelines here, inside
// the set-up, and not in the first frame.
void GlRenderer::WarmUp() {
  Impl& g = *impl_;
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glViewport(0, 0, g.width, g.height);
  glUseProgram(g.program);
  Matrix4 none(0);  // everything lands on one point: nothing is drawn, but the pipeline is built
  glUniformMatrix4fv(g.uMvp, 1, GL_FALSE, &none[0][0]);
  glm::mat3 normal(1);
  glUniformMatrix3fv(g.uNormal, 1, GL_FALSE, &normal[0][0]);
  glBindVertexArray(g.meshes[0].vao);
  glEnable(GL_DEPTH_TEST);
  for (bool blend : {false, true}) {
    blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glDrawElements(GL_TRIANGLES, g.meshes[0].count, GL_UNSIGNED_INT, nullptr);
  }
  glFinish();
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::EnsureTarget(int width, int height) {
  Impl& g = *impl_;
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == g.width && height == g.height) return;
  g.width = width;
  g.height = height;
  g.drawn = false;
  glBindRenderbuffer(GL_RENDERBUFFER, g.colorBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, g.depthBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g.colorBuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, g.depthBuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::Install() {
  Impl& g = *impl_;
  if (!g.installed.expired()) return;
  auto token = std::make_shared<int>(0);
  g.installed = token;
  std::weak_ptr<int> alive = alive_;
  World::Get().AddSystem(Phase::Render, [this, token, alive] {
    if (!alive.expired()) Render();
  });
}

void GlRenderer::Gather() {
  Impl& g = *impl_;
  g.items.clear();
  g.cameras.clear();
  g.overlays.clear();
  int sequence = 0;
  for (const auto& object : World::Get().Objects()) {
    GameObject* go = object.get();
    if (!go->activeInHierarchy()) continue;
    for (const auto& component : go->components()) {
      Component* c = component.get();
      if (!c->isActiveAndEnabled()) continue;
      if (auto* mr = dynamic_cast<MeshRenderer*>(c)) {
        PrimitiveMesh mesh;
        if (!PrimitiveFromName(mr->mesh, mesh)) {
          if (g.unknownMeshes.insert(mr->mesh).second)
            Log::Warning("renderer: '" + go->name + "' asks for mesh \"" + mr->mesh +
                         "\", which is none of cube, sphere, capsule, cylinder, plane, quad; not drawn");
          continue;
        }
        const Material* m = mr->DrawnMaterial();
        Impl::Item item;
        item.model = go->transform()->localToWorldMatrix();
        if (!Finite(item.model)) continue;
        item.color = m ? m->color() : Color::White();
        item.centre = Vector3(item.model[3]);
        item.queue = m ? m->renderQueue : 2000;
        item.mesh = static_cast<uint8_t>(mesh);
        item.transparent = IsTransparent(m, item.color);
        g.items.push_back(item);
      } else if (auto* sr = dynamic_cast<SpriteRenderer*>(c)) {
        if (sr->sprite.empty()) continue;  // no picture, nothing to show
        const Material* m = sr->DrawnMaterial();
        Color tint = m ? m->color() : Color::White();
        Impl::Item item;
        item.model = go->transform()->localToWorldMatrix();
        if (!Finite(item.model)) continue;
        item.color = {sr->color.r * tint.r, sr->color.g * tint.g, sr->color.b * tint.b, sr->color.a * tint.a};
        item.centre = Vector3(item.model[3]);
        item.queue = m ? std::max(m->renderQueue, 3000) : 3000;
        item.mesh = static_cast<uint8_t>(PrimitiveMesh::Quad);
        item.kind = Impl::Kind::Unlit;
        item.transparent = true;
        g.items.push_back(item);
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(c)) {
        if (!ps->isPlaying()) continue;
        Vector3 origin = go->transform()->position();
        uint32_t seed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ps) >> 4);
        for (int i = 0; i < kParticlesPerSystem; ++i) {
          uint32_t h = seed * 2654435761U + static_cast<uint32_t>(i) * 40503U;
          float phase = static_cast<float>(std::fmod(Time::time / kParticleLife + Hash01(h), 1.0));
          float yaw = 6.2831853f * Hash01(h + 1);
          float rise = 0.2f + 0.8f * Hash01(h + 2);
          Vector3 dir = glm::normalize(Vector3(std::cos(yaw), rise, std::sin(yaw)));
          Impl::Item item;
          item.centre = origin + dir * (1.2f * phase);
          item.model = Matrix4(1);
          item.model[0][0] = 0.2f * (1 - 0.5f * phase);
          item.model[3] = Vector4(item.centre, 1);
          item.color = ps->startColor;
          item.color.a *= 1 - phase;
          item.queue = 3000;
          item.mesh = static_cast<uint8_t>(PrimitiveMesh::Quad);
          item.kind = Impl::Kind::Billboard;
          item.transparent = true;
          g.items.push_back(item);
        }
      } else if (auto* cam = dynamic_cast<Camera*>(c)) {
        g.cameras.push_back(cam);
      } else if (auto* image = dynamic_cast<Image*>(c)) {
        // Until the interface toolkit lays elements out, a plain image right under a canvas is taken
        // for a full-screen panel (the scene fade); everything else on a canvas is left undrawn.
        Transform* parent = go->transform()->parent();
        Canvas* canvas = parent ? parent->gameObject()->GetComponent<Canvas>() : nullptr;
        if (!canvas || !canvas->isActiveAndEnabled() || !image->sprite.empty() || image->color.a <= 0) continue;
        g.overlays.push_back({canvas->sortingOrder, sequence++, image->color});
      }
    }
  }
  std::stable_sort(g.cameras.begin(), g.cameras.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
}

void GlRenderer::Render() {
  Impl& g = *impl_;
  EnsureTarget(Screen::width, Screen::height);
  Gather();

  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glViewport(0, 0, g.width, g.height);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  glUseProgram(g.program);
  Vector3 toLight = Lighting::ToLight();
  glUniform3f(g.uToLight, toLight.x, toLight.y, toLight.z);

  stats_.cameras = static_cast<int>(g.cameras.size());
  stats_.opaque = stats_.transparent = stats_.overlays = 0;
  if (g.cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const Camera* camera : g.cameras) DrawCamera(*camera);
  DrawOverlays();

  glBindVertexArray(0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  g.drawn = true;
  ++stats_.frames;
}

void GlRenderer::DrawCamera(const Camera& camera) {
  Impl& g = *impl_;
  Color clear = camera.clearFlags == CameraClearFlags::SolidColor ? camera.backgroundColor : skyColor;
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  Matrix4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  if (!Finite(viewProjection)) return;
  Vector3 eye = camera.transform()->position();

  g.opaque.clear();
  g.transparent.clear();
  g.distance.resize(g.items.size());
  for (uint32_t i = 0; i < g.items.size(); ++i) {
    const Impl::Item& item = g.items[i];
    g.distance[i] = glm::length(item.centre - eye);
    (item.transparent ? g.transparent : g.opaque).push_back(i);
  }
  // Opaque: by queue, then by mesh to save rebinding. Transparent: by queue, then farthest first.
  std::sort(g.opaque.begin(), g.opaque.end(), [&](uint32_t a, uint32_t b) {
    const Impl::Item &x = g.items[a], &y = g.items[b];
    return x.queue != y.queue ? x.queue < y.queue : x.mesh < y.mesh;
  });
  std::stable_sort(g.transparent.begin(), g.transparent.end(), [&](uint32_t a, uint32_t b) {
    const Impl::Item &x = g.items[a], &y = g.items[b];
    return x.queue != y.queue ? x.queue < y.queue : g.distance[a] > g.distance[b];
  });

  int boundMesh = -1;
  int frontFace = GL_CW;
  bool cull = true;
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (uint32_t i : g.opaque) g.Draw(g.items[i], viewProjection, camera, boundMesh, frontFace, cull);

  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (uint32_t i : g.transparent) g.Draw(g.items[i], viewProjection, camera, boundMesh, frontFace, cull);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  stats_.opaque += static_cast<int>(g.opaque.size());
  stats_.transparent += static_cast<int>(g.transparent.size());
}

void GlRenderer::DrawOverlays() {
  Impl& g = *impl_;
  if (g.overlays.empty()) return;
  std::stable_sort(g.overlays.begin(), g.overlays.end(), [](const Impl::Overlay& a, const Impl::Overlay& b) {
    return a.sortingOrder != b.sortingOrder ? a.sortingOrder < b.sortingOrder : a.sequence < b.sequence;
  });
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // The unit quad scaled to cover clip space.
  Matrix4 cover = glm::scale(Matrix4(1), Vector3(2, 2, 1));
  glUniformMatrix4fv(g.uMvp, 1, GL_FALSE, &cover[0][0]);
  glUniform2f(g.uLight, 1, 0);
  glBindVertexArray(g.meshes[static_cast<int>(PrimitiveMesh::Quad)].vao);
  for (const Impl::Overlay& o : g.overlays) {
    glUniform4f(g.uColor, o.color.r, o.color.g, o.color.b, std::clamp(o.color.a, 0.0f, 1.0f));
    glDrawElements(GL_TRIANGLES, g.meshes[static_cast<int>(PrimitiveMesh::Quad)].count, GL_UNSIGNED_INT, nullptr);
  }
  glDisable(GL_BLEND);
  stats_.overlays = static_cast<int>(g.overlays.size());
}

void GlRenderer::Present(int width, int height) {
  Impl& g = *impl_;
  if (width <= 0 || height <= 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  if (!g.drawn) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    bool same = width == g.width && height == g.height;
    glBlitFramebuffer(0, 0, g.width, g.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

CapturedImage GlRenderer::Capture() const {
  const Impl& g = *impl_;
  CapturedImage image;
  if (!g.drawn) return image;
  image.width = g.width;
  image.height = g.height;
  image.rgba.resize(static_cast<size_t>(g.width) * g.height * 4);
  std::vector<uint8_t> rows(image.rgba.size());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL's rows start at the bottom; a picture's at the top. The frame is opaque whatever the blending
  // left in alpha.
  const size_t stride = static_cast<size_t>(g.width) * 4;
  for (int y = 0; y < g.height; ++y) {
    std::copy_n(&rows[(g.height - 1 - y) * stride], stride, &image.rgba[y * stride]);
    for (size_t x = 3; x < stride; x += 4) image.rgba[y * stride + x] = 255;
  }
  return image;
}

}  // namespace engine::gl
