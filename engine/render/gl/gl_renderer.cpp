#include "engine/render/gl/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/gl/driver_allocations.h"
#include "engine/render/gl/primitive_meshes.h"
#include "engine/render/gl/sprites.h"
#include "engine/render/scene_look.h"
#include "engine/ui/font.h"

namespace engine::gl {

vec3 Lighting::ToLight() { return glm::normalize(vec3(0.35f, 0.85f, -0.4f)); }

namespace {

// Meshes are drawn instanced: each instance brings its colour, its model-view-projection and its normal
// matrix, so a run of items sharing a mesh and their state is one draw.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in mat4 aModelViewProjection;
layout(location = 8) in mat3 aNormalMatrix;
uniform float uTiling;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vNormal = aNormalMatrix * aNormal;
  vUv = aUv * uTiling;
  vColor = aColor;
  gl_Position = aModelViewProjection * vec4(aPosition, 1.0);
}
)";

// Built twice: with PICTURE for items with a material picture, and without for the plain ones, which
// then pay for no texture reads.
constexpr const char* kFragmentShader = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform vec3 uToLight;
uniform vec2 uLight;  // ambient, diffuse; (1, 0) draws unlit
uniform sampler2D uTexture;
uniform int uOpaque;  // 1: the picture's clear parts show black, as nothing blends behind them
out vec4 fragColor;
void main() {
  float len = length(vNormal);
  vec3 n = len > 1e-6 ? vNormal / len : vec3(0.0, 1.0, 0.0);
  if (!gl_FrontFacing) n = -n;
  float shade = uLight.x + uLight.y * max(dot(n, uToLight), 0.0);
#ifdef PICTURE
  vec4 t = texture(uTexture, vUv);
  if (uOpaque == 1) t = vec4(t.rgb * t.a, 1.0);
  fragColor = vec4(vColor.rgb * t.rgb * shade, vColor.a * t.a);
#else
  fragColor = vec4(vColor.rgb * shade, vColor.a);
#endif
}
)";

// The sky: one triangle covering the screen at the far plane. The picture, tinted with the sky colour,
// lies over a paler haze of that colour where it is clear ("gradient" fades to the horizon).
constexpr const char* kSkyVertexShader = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The picture's alpha chooses between haze and tinted picture: alpha 0 shows pure haze, alpha 1
// the picture times the sky colour. The output alpha is 1, so the sky leaves the frame opaque.
constexpr const char* kSkyFragmentShader = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTexture;
uniform vec3 uSky;
uniform vec3 uHaze;
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  fragColor = vec4(mix(uHaze, uSky * t.rgb, t.a), 1.0);
}
)";

// Interface triangles: a vertex sits at anchor + right * offset.x + up * offset.y, so world graphics
// turn to face the camera in the shader and the geometry is gathered once for every camera.
constexpr const char* kUiVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aAnchor;
layout(location = 1) in vec2 aOffset;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uMatrix;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uMatrix * vec4(aAnchor + uRight * aOffset.x + uUp * aOffset.y, 1.0);
}
)";

// The glyph atlas holds no colour, so text takes its colour from the vertex and only its alpha
// from the texture: vertex alpha 0.5 at coverage 0.5 gives 0.25. Sprites multiply all four
// channels.
constexpr const char* kUiFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uCoverage;  // 1: a one-channel glyph atlas, its red channel is coverage
out vec4 fragColor;
void main() {
  vec4 t = texture(uTexture, vUv);
  fragColor = uCoverage == 1 ? vec4(vColor.rgb, vColor.a * t.r) : vColor * t;
}
)";

bool Finite(const mat4& m) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

// Returns the shader, or 0 with `error` set and the shader deleted. The driver's log is cut to 511
// characters and its line breaks become spaces, so the message stays on one line.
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


// Returns a linked program that the caller must delete, or 0 with `error` set and nothing left
// behind. `what` only names the pair in the link error.
GLuint Link(const char* vertex, const char* fragment, const char* what, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // The shaders are only flagged here: GL keeps them while they are attached and frees them along
  // with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    error = std::string("the renderer's ") + what + " shaders do not link";
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// Makes a texture from tightly packed bytes, one per pixel for GL_RED and four otherwise. It
// leaves the texture bound on the active unit, which MakeMaterialTexture relies on to change its
// settings.
GLuint MakeTexture(GLenum format, int width, int height, const void* pixels) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // GL expects rows padded to 4 bytes by default, which would skew a one-channel atlas whose width
  // is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, format == GL_RED ? GL_R8 : GL_RGBA8, width, height, 0, format, GL_UNSIGNED_BYTE,
               pixels);
  // GL's default minifying filter wants mipmaps. Without this line a texture that has only level 0
  // would be incomplete and could not be sampled.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// A picture for meshes: v runs up the picture, it repeats, and mipmaps keep a far tiled ground calm.
GLuint MakeMaterialTexture(const SpriteImage& image) {
  const size_t stride = static_cast<size_t>(image.size) * 4;
  std::vector<uint8_t> rows(image.rgba.size());
  // Turns the rows upside down, as GL takes the first row as v = 0. For a picture of size 128, row
  // 127 goes to row 0 and row 0 to row 127.
  for (int y = 0; y < image.size; ++y)
    std::copy_n(&image.rgba[(image.size - 1 - y) * stride], stride, &rows[y * stride]);
  GLuint t = MakeTexture(GL_RGBA, image.size, image.size, rows.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glGenerateMipmap(GL_TEXTURE_2D);
  return t;
}

GLint Uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// The plain interface picture is a tiny white square; shapes need room for their edges.
int UiSpriteSize(size_t index) { return index == 0 ? 4 : 128; }

}  // namespace

struct GlRenderer::Impl {
  struct Mesh {
    GLuint vao = 0, vbo = 0, ebo = 0;
    GLsizei count = 0;
  };
  // What one drawn item brings to the vertex shader.
  struct Instance {
    Color color;
    mat4 modelViewProjection;
    glm::mat3 normal;
  };
  // Consecutive instances drawn with one call: the same mesh, picture, light and faces.
  struct Run {
    uint32_t first = 0, count = 0;
    uint16_t texture = 0;
    uint8_t mesh = 0;
    ItemKind kind = ItemKind::Lit;
    bool mirrored = false;
    float tiling = 1;
    bool Joins(const DrawItem& item, bool itemMirrored) const {
      return mesh == item.mesh && kind == item.kind && texture == item.texture && tiling == item.tiling &&
             mirrored == itemMirrored;
    }
  };

  struct MeshProgram {
    GLuint id = 0;
    GLint uToLight = -1, uLight = -1, uTiling = -1, uTexture = -1, uOpaque = -1;
    bool failed = false;  // it did not build, which was logged
  };
  // Plain, and with a picture. The plain one is built with the renderer; the other, like the sky's
  // program, when first needed (a start-up's first frame often has no picture and no sky).
  std::array<MeshProgram, 2> meshPrograms{};
  // Mesh and sky pictures by DrawList::textures() index, 0 until made; index 0 is the white one.
  std::vector<GLuint> materialTextures;
  GLuint whiteTexture = 0;
  GLuint skyProgram = 0, skyVao = 0, skySampler = 0;
  GLint skyTexture = -1, skySky = -1, skyHaze = -1;
  bool skyFailed = false;
  std::array<Mesh, kPrimitiveMeshCount> meshes{};
  // One camera's instances, written once per camera into one buffer; its vectors keep their room
  // from frame to frame.
  GLuint instanceVbo = 0;
  size_t instanceCapacity = 0;  // bytes
  std::vector<Instance> instances;
  std::vector<Run> runs;
  int instancesPerDraw = 1 << 16;
  bool finishEachFrame = false;
  // The offscreen target and its current size in pixels. The size starts at 0 by 0, which
  // EnsureTarget never accepts as a request, so its first call always allocates.
  GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0;
  int width = 0, height = 0;
  // Whether the target holds a finished frame of the present size. Render sets it and a resize
  // clears it; Present and Capture read it before touching the pixels.
  bool drawn = false;

  // The interface: its program, one streamed vertex buffer, and textures made on first use.
  GLuint uiProgram = 0, uiVao = 0, uiVbo = 0;
  GLint uiMatrix = -1, uiRight = -1, uiUp = -1, uiTexture = -1, uiCoverage = -1;
  size_t uiCapacity = 0;
  std::vector<GLuint> spriteTextures;  // by sprite index, 0 until made
  // Pictures made ahead by Prepare, taken when their textures are made.
  std::vector<SpriteImage> readySprites, readyMaterials;
  std::vector<uint8_t> captureRoom;  // made ahead by Prepare, taken by the next capture of its size
  GLuint fontTexture = 0;
  // The texture BindUiTexture bound last. -2 is neither the font (-1) nor a sprite index (0 and
  // up), so it forces the next bind.
  int boundUiTexture = -2;

  ~Impl() {
    for (Mesh& m : meshes) {
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ebo);
    }
    glDeleteBuffers(1, &instanceVbo);
    glDeleteVertexArrays(1, &uiVao);
    glDeleteBuffers(1, &uiVbo);
    if (!materialTextures.empty())
      glDeleteTextures(static_cast<GLsizei>(materialTextures.size()), materialTextures.data());
    glDeleteTextures(1, &whiteTexture);
    glDeleteVertexArrays(1, &skyVao);
    glDeleteSamplers(1, &skySampler);
    glDeleteProgram(skyProgram);
    if (!spriteTextures.empty()) glDeleteTextures(static_cast<GLsizei>(spriteTextures.size()), spriteTextures.data());
    glDeleteTextures(1, &fontTexture);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteRenderbuffers(1, &depthBuffer);
    for (MeshProgram& p : meshPrograms) glDeleteProgram(p.id);
    glDeleteProgram(uiProgram);
  }

  // The GL texture for index `i` of `names`, made on first use.
  GLuint MaterialTexture(int i, const std::vector<std::string>& names) {
    if (i <= 0) return whiteTexture;
    if (materialTextures.size() < names.size()) materialTextures.resize(names.size(), 0);
    GLuint& t = materialTextures[static_cast<size_t>(i)];
    if (!t) t = MakeMaterialTexture(Take(readyMaterials, static_cast<size_t>(i), names[static_cast<size_t>(i)], 128));
    return t;
  }

  // Picture `i` as made ahead, or made now.
  static SpriteImage Take(std::vector<SpriteImage>& ready, size_t i, const std::string& name, int size) {
    if (i < ready.size() && ready[i].size == size) return std::move(ready[i]);
    return BuildSprite(name, size);
  }

  // Points mesh `m`'s per-instance attributes at instance `first` of the instance buffer.
  void PointInstances(const Mesh& m, uint32_t first) const {
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t base = first * sizeof(Instance);
    auto attribute = [base](GLuint index, GLint size, size_t offset) {
      glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(base + offset));
    };
    attribute(3, 4, offsetof(Instance, color));
    for (GLuint c = 0; c < 4; ++c) attribute(4 + c, 4, offsetof(Instance, modelViewProjection) + sizeof(vec4) * c);
    for (GLuint c = 0; c < 3; ++c) attribute(8 + c, 3, offsetof(Instance, normal) + sizeof(vec3) * c);
  }

  // Gathers `order`'s items as instances for `camera`, joining each to the open run where it can.
  void AddInstances(const std::vector<uint32_t>& order, const std::vector<DrawItem>& items,
                    const mat4& viewProjection, const Camera& camera) {
    Transform* eye = camera.transform();
    for (uint32_t i : order) {
      const DrawItem& item = items[i];
      mat4 model = item.model;
      if (item.kind == ItemKind::Billboard) {
        // Faces the camera: the camera's right and up span the quad.
        float size = item.model[0][0];
        model = mat4(vec4(eye->right() * size, 0), vec4(eye->up() * size, 0), vec4(-eye->forward(), 0),
                     vec4(vec3(item.model[3]), 1));
      }
      Instance& instance = instances.emplace_back();
      instance.color = item.color;
      instance.modelViewProjection = viewProjection * model;
      const bool lit = item.kind == ItemKind::Lit;
      instance.normal = lit ? glm::transpose(glm::inverse(glm::mat3(model))) : glm::mat3(1);
      // Solids cull their back faces, so a mirroring model turns which winding is the front.
      const bool mirrored = lit && glm::determinant(glm::mat3(model)) < 0;
      if (!runs.empty() && runs.back().Joins(item, mirrored) &&
          runs.back().count < static_cast<uint32_t>(instancesPerDraw)) {
        ++runs.back().count;
        continue;
      }
      Run& run = runs.emplace_back();
      run.first = static_cast<uint32_t>(instances.size() - 1);
      run.count = 1;
      run.texture = item.texture;
      run.mesh = item.mesh;
      run.kind = item.kind;
      run.mirrored = mirrored;
      run.tiling = item.tiling;
    }
  }

  // Writes the instances into their buffer, which grows when they outgrow it.
  void UploadInstances() {
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t bytes = instances.size() * sizeof(Instance);
    if (bytes > instanceCapacity) {
      instanceCapacity = std::max(bytes, instanceCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  }

  // Builds mesh program `which` (1: with a picture); false with the reason in `error`.
  bool MakeMeshProgram(int which, std::string& error) {
    const std::string fragment =
        std::string("#version 330 core\n") + (which ? "#define PICTURE 1\n" : "") + kFragmentShader;
    MeshProgram& p = meshPrograms[static_cast<size_t>(which)];
    p.id = Link(kVertexShader, fragment.c_str(), "scene", error);
    if (!p.id) return false;
    p.uToLight = Uniform(p.id, "uToLight");
    p.uLight = Uniform(p.id, "uLight");
    p.uTiling = Uniform(p.id, "uTiling");
    p.uTexture = Uniform(p.id, "uTexture");
    p.uOpaque = Uniform(p.id, "uOpaque");
    return true;
  }

  // The sky's program, built on first use; false when it cannot be (logged once: no sky picture then).
  bool EnsureSkyProgram() {
    if (skyProgram) return true;
    if (skyFailed) return false;
    std::string error;
    skyProgram = Link(kSkyVertexShader, kSkyFragmentShader, "sky", error);
    if (!skyProgram) {
      skyFailed = true;
      Log::Error("Renderer: " + error + "; the sky shows its plain colour");
      return false;
    }
    skyTexture = Uniform(skyProgram, "uTexture");
    skySky = Uniform(skyProgram, "uSky");
    skyHaze = Uniform(skyProgram, "uHaze");
    return true;
  }

  // What the last draw left set, so a run like the one before sets nothing.
  struct State {
    vec3 toLight{0};     // the pass's, for a program built during it
    bool opaque = true;  // the pass's
    int program = -1;    // index into meshPrograms
    int frontFace = GL_CW;
    bool cull = true;
    int texture = -1;
    float tiling = -1;  // of the program in use
    int lit = -1;       // of the program in use
  };

  static void SetPassOn(const MeshProgram& p, const State& state) {
    glUseProgram(p.id);
    glUniform3f(p.uToLight, state.toLight.x, state.toLight.y, state.toLight.z);
    glUniform1i(p.uTexture, 0);
    glUniform1i(p.uOpaque, state.opaque ? 1 : 0);
  }

  // Sets what every item of a pass shares on the mesh programs built so far.
  void SetPass(const vec3& toLight, bool opaque, State& state) {
    state.toLight = toLight;
    state.opaque = opaque;
    for (const MeshProgram& p : meshPrograms)
      if (p.id) SetPassOn(p, state);
    state.program = -1;
  }

  void Draw(const Run& run, State& state, const std::vector<std::string>& textureNames) {
    const int which = run.texture > 0 ? 1 : 0;
    MeshProgram& program = meshPrograms[which];
    if (!program.id) {
      if (program.failed) return;
      std::string error;
      if (!MakeMeshProgram(which, error)) {
        program.failed = true;
        Log::Error("Renderer: " + error + "; items with a picture are not drawn");
        return;
      }
      SetPassOn(program, state);
      state.program = -1;
    }
    if (which != state.program) {
      state.program = which;
      glUseProgram(program.id);
      state.tiling = -1;
      state.lit = -1;
    }
    if (which == 1) {
      if (run.texture != state.texture) {
        state.texture = run.texture;
        glBindTexture(GL_TEXTURE_2D, MaterialTexture(run.texture, textureNames));
      }
      if (run.tiling != state.tiling) {
        state.tiling = run.tiling;
        glUniform1f(program.uTiling, run.tiling);
      }
    }
    const bool lit = run.kind == ItemKind::Lit;
    if (static_cast<int>(lit) != state.lit) {
      state.lit = lit;
      lit ? glUniform2f(program.uLight, Lighting::kAmbient, Lighting::kDiffuse) : glUniform2f(program.uLight, 1, 0);
    }
    // Flat things show both sides; solids cull their back faces. The camera's view mirrors z (the scene
    // is left-handed), so counter-clockwise triangles arrive clockwise, unless the model mirrors too.
    if (lit != state.cull) {
      state.cull = lit;
      lit ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
    }
    if (lit) {
      int face = run.mirrored ? GL_CCW : GL_CW;
      if (face != state.frontFace) {
        state.frontFace = face;
        glFrontFace(face);
      }
    }
    const Mesh& mesh = meshes[run.mesh];
    PointInstances(mesh, run.first);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(run.count));
  }
};

// Returns a ready renderer, or null with `error` telling why. A half-built renderer is destroyed
// on the way out, which releases what Init had made.
std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  if (!r->Init(error)) return nullptr;
  return r;
}

// Defaulted here, where Impl is a complete type, because destroying impl_ needs its definition.
GlRenderer::~GlRenderer() = default;

void GlRenderer::SetInstancesPerDraw(int most) { impl_->instancesPerDraw = std::max(1, most); }
void GlRenderer::FinishEachFrame(bool on) { impl_->finishEachFrame = on; }

Color GlRenderer::HazeOf(const Color& sky) { return math::Lerp(sky, Color::White(), kSkyHaze); }

Color GlRenderer::ClearColor(const Camera& camera) {
  return camera.background == CameraBackground::PlainColour ? camera.backgroundColor : SceneLook::skyColor;
}

bool GlRenderer::Init(std::string& error) {
  DriverAllocations driver;
  if (epoxy_gl_version() < 33) {
    error = "the renderer needs OpenGL 3.3, and the context offers " + std::to_string(epoxy_gl_version() / 10) + "." +
            std::to_string(epoxy_gl_version() % 10);
    return false;
  }
  impl_ = std::make_unique<Impl>();
  Impl& g = *impl_;
  if (!g.MakeMeshProgram(0, error)) return false;
  glGenVertexArrays(1, &g.skyVao);
  // The sky stretches one picture over the screen: no repeats, no mipmaps.
  glGenSamplers(1, &g.skySampler);
  glSamplerParameteri(g.skySampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(g.skySampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glSamplerParameteri(g.skySampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(g.skySampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const uint8_t white[4] = {255, 255, 255, 255};
  g.whiteTexture = MakeTexture(GL_RGBA, 1, 1, white);
  g.uiProgram = Link(kUiVertexShader, kUiFragmentShader, "interface", error);
  if (!g.uiProgram) return false;
  g.uiMatrix = glGetUniformLocation(g.uiProgram, "uMatrix");
  g.uiRight = glGetUniformLocation(g.uiProgram, "uRight");
  g.uiUp = glGetUniformLocation(g.uiProgram, "uUp");
  g.uiTexture = glGetUniformLocation(g.uiProgram, "uTexture");
  g.uiCoverage = glGetUniformLocation(g.uiProgram, "uCoverage");

  // Room for a race's worth of instances from the start; zeros, so the warm-up below draws nothing.
  glGenBuffers(1, &g.instanceVbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
  g.instanceCapacity = 256 * sizeof(Impl::Instance);
  {
    std::vector<uint8_t> zeros(g.instanceCapacity, 0);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity), zeros.data(), GL_STREAM_DRAW);
  }
  // Meshes are uploaded once and stay on the GPU for the renderer's life.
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
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    for (GLuint a = 3; a <= 10; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
    m.count = static_cast<GLsizei>(data.indices.size());
    g.PointInstances(m, 0);
  }

  glGenVertexArrays(1, &g.uiVao);
  glGenBuffers(1, &g.uiVbo);
  glBindVertexArray(g.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.uiVbo);
  auto attribute = [](GLuint index, GLint size, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offset));
  };
  attribute(0, 3, offsetof(UiVertex, anchor));
  attribute(1, 2, offsetof(UiVertex, offset));
  attribute(2, 2, offsetof(UiVertex, uv));
  attribute(3, 4, offsetof(UiVertex, color));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);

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

// One draw in the state of the opaque pass with the plain program, which nearly every frame has, so
// the driver builds its shader compiler and that pipeline inside the set-up. The software driver builds
// a pipeline for each program, depth and blend state: one for a state no pass uses would be waste, and
// the rarer ones (blended items, pictures, the sky) are built when first drawn.
void GlRenderer::WarmUp() {
  Impl& g = *impl_;
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glViewport(0, 0, g.width, g.height);
  glUseProgram(g.meshPrograms[0].id);  // the plain one, which most items use
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.whiteTexture);
  glBindVertexArray(g.meshes[0].vao);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  // The instance buffer holds zeros: everything lands on one point, nothing is drawn, but the pipeline
  // is built.
  glDrawElementsInstanced(GL_TRIANGLES, g.meshes[0].count, GL_UNSIGNED_INT, nullptr, 1);
  glFinish();
  glBindVertexArray(0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Gives the target the asked size, reallocating only on a change. It leaves framebuffer 0 bound,
// so callers bind the target afterwards.
void GlRenderer::EnsureTarget(int width, int height) {
  Impl& g = *impl_;
  // A minimised window may report 0 by 0, and an attachment without area would make the
  // framebuffer incomplete. The smallest target is 1 by 1.
  width = std::max(1, width);
  height = std::max(1, height);
  if (width == g.width && height == g.height) return;
  g.width = width;
  g.height = height;
  // New storage has undefined content, so the old frame no longer counts as drawn.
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

void GlRenderer::DrawEveryFrame() {
  std::weak_ptr<int> alive = alive_;
  World::Get().SetStep("drawing", [this, alive] {
    if (!alive.expired()) Render();
  });
}

void GlRenderer::Render() {
  EnsureTarget(Screen::width, Screen::height);
  list_.Gather();
  DrawGathered();
}

GlRenderer::PreparedFrame GlRenderer::Prepare() {
  PreparedFrame frame;
  frame.width = Screen::width;
  frame.height = Screen::height;
  // The capture's room is touched on a thread of its own while the scene is gathered here.
  auto makeRoom = [&frame] {
    frame.captureRoom.resize(static_cast<size_t>(std::max(1, frame.width)) * std::max(1, frame.height) * 4);
  };
  std::thread room;
  try {
    room = std::thread(makeRoom);
  } catch (const std::system_error&) {
    makeRoom();  // no thread to be had: made here
  }
  frame.list.Gather();
  const DrawList& list = frame.list;
  frame.sprites.resize(list.sprites().size());
  for (const std::vector<UiBatch>* batches : {&list.screenBatches, &list.worldBatches})
    for (const UiBatch& b : *batches) {
      const size_t i = static_cast<size_t>(b.texture);
      if (b.texture >= 0 && i < frame.sprites.size() && frame.sprites[i].size == 0)
        frame.sprites[i] = BuildSprite(list.sprites()[i], UiSpriteSize(i));
    }
  frame.materials.resize(list.textures().size());
  auto material = [&](size_t i) {
    if (i > 0 && i < frame.materials.size() && frame.materials[i].size == 0)
      frame.materials[i] = BuildSprite(list.textures()[i], 128);
  };
  for (const DrawItem& item : list.items) material(item.texture);
  material(static_cast<size_t>(std::max(0, list.skyTexture)));
  if (room.joinable()) room.join();
  return frame;
}

void GlRenderer::Render(PreparedFrame frame) {
  EnsureTarget(Screen::width, Screen::height);
  // Pictures are kept by the indices of the renderer's own list: one that has drawn keeps its list.
  if (stats_.frames > 0) {
    list_.Gather();
  } else if (frame.width != Screen::width || frame.height != Screen::height) {
    // Gathered again for this size, in the prepared list, which remembers what it has already warned of.
    list_ = std::move(frame.list);
    list_.Gather();
  } else {
    list_ = std::move(frame.list);
    impl_->readySprites = std::move(frame.sprites);
    impl_->readyMaterials = std::move(frame.materials);
  }
  impl_->captureRoom = std::move(frame.captureRoom);
  DrawGathered();
  // What this frame did not use is not kept.
  impl_->readySprites.clear();
  impl_->readyMaterials.clear();
}

void GlRenderer::DrawGathered() {
  Impl& g = *impl_;

  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glViewport(0, 0, g.width, g.height);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_TRUE);
  UploadUi();

  stats_.cameras = static_cast<int>(list_.cameras.size());
  stats_.opaque = stats_.transparent = stats_.overlays = stats_.ui = stats_.worldUi = stats_.uiBatches = 0;
  stats_.meshDraws = 0;
  if (list_.cameras.empty()) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const Camera* camera : list_.cameras) DrawCamera(*camera);
  DrawCanvases();

  glBindVertexArray(0);
  glUseProgram(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (g.finishEachFrame) glFinish();
  g.drawn = true;
  ++stats_.frames;
}

void GlRenderer::UploadUi() {
  Impl& g = *impl_;
  if (list_.vertices.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, g.uiVbo);
  size_t bytes = list_.vertices.size() * sizeof(UiVertex);
  if (bytes > g.uiCapacity) {
    // Grows to at least double, so a slowly growing interface does not reallocate every frame.
    // From 1000 bytes, a need of 1200 allocates 2000 and a need of 5000 allocates 5000.
    g.uiCapacity = std::max(bytes, g.uiCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.uiCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list_.vertices.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void GlRenderer::BindUiTexture(int texture) {
  Impl& g = *impl_;
  if (texture == g.boundUiTexture) return;
  g.boundUiTexture = texture;
  GLuint id = 0;
  if (texture == UiBatch::kFont) {
    if (!g.fontTexture) {
      const Font& font = Font::Default();
      g.fontTexture = MakeTexture(GL_RED, font.atlasWidth(), font.atlasHeight(), font.atlas().data());
    }
    id = g.fontTexture;
  } else {
    size_t i = static_cast<size_t>(texture);
    if (g.spriteTextures.size() <= i) g.spriteTextures.resize(list_.sprites().size(), 0);
    if (!g.spriteTextures[i]) {
      SpriteImage image = Impl::Take(g.readySprites, i, list_.sprites()[i], UiSpriteSize(i));
      g.spriteTextures[i] = MakeTexture(GL_RGBA, image.size, image.size, image.rgba.data());
    }
    id = g.spriteTextures[i];
  }
  glBindTexture(GL_TEXTURE_2D, id);
  glUniform1i(g.uiCoverage, texture == UiBatch::kFont ? 1 : 0);
}

void GlRenderer::DrawCamera(const Camera& camera) {
  Impl& g = *impl_;
  Color clear = ClearColor(camera);
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  glActiveTexture(GL_TEXTURE0);
  if (camera.background == CameraBackground::Sky && list_.skyTexture > 0) DrawSky(list_.skyTexture);

  mat4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
  if (!Finite(viewProjection)) return;
  list_.SortFor(camera);

  const vec3 toLight = Lighting::ToLight();
  g.instances.clear();
  g.runs.clear();
  g.AddInstances(list_.opaque, list_.items, viewProjection, camera);
  const size_t opaqueRuns = g.runs.size();
  g.AddInstances(list_.transparent, list_.items, viewProjection, camera);
  g.UploadInstances();

  Impl::State state;
  g.SetPass(toLight, true, state);
  glFrontFace(GL_CW);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (size_t r = 0; r < g.runs.size(); ++r) {
    if (r == opaqueRuns) {
      glEnable(GL_BLEND);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      g.SetPass(toLight, false, state);
    }
    g.Draw(g.runs[r], state, list_.textures());
  }
  if (opaqueRuns == g.runs.size()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  }
  stats_.meshDraws += static_cast<int>(g.runs.size());

  // Name tags and pop-ups: depth-tested against the scene, blended, farthest first.
  if (!list_.worldOrder.empty()) {
    glDisable(GL_CULL_FACE);
    glUseProgram(g.uiProgram);
    glUniformMatrix4fv(g.uiMatrix, 1, GL_FALSE, &viewProjection[0][0]);
    vec3 right = camera.transform()->right(), up = camera.transform()->up();
    glUniform3f(g.uiRight, right.x, right.y, right.z);
    glUniform3f(g.uiUp, up.x, up.y, up.z);
    glUniform1i(g.uiTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    g.boundUiTexture = -2;
    glBindVertexArray(g.uiVao);
    for (uint32_t i : list_.worldOrder) {
      const UiBatch& b = list_.worldBatches[i];
      BindUiTexture(b.texture);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
    }
    stats_.uiBatches += static_cast<int>(list_.worldOrder.size());
    stats_.worldUi += list_.worldGraphics;
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);

  stats_.opaque += static_cast<int>(list_.opaque.size());
  stats_.transparent += static_cast<int>(list_.transparent.size());
}

void GlRenderer::DrawSky(int texture) {
  Impl& g = *impl_;
  if (!g.EnsureSkyProgram()) return;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glUseProgram(g.skyProgram);
  glUniform1i(g.skyTexture, 0);
  const Color& sky = SceneLook::skyColor;
  Color haze = HazeOf(sky);
  glUniform3f(g.skySky, sky.r, sky.g, sky.b);
  glUniform3f(g.skyHaze, haze.r, haze.g, haze.b);
  glBindTexture(GL_TEXTURE_2D, g.MaterialTexture(texture, list_.textures()));
  glBindSampler(0, g.skySampler);
  glBindVertexArray(g.skyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindSampler(0, 0);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
}

void GlRenderer::DrawCanvases() {
  Impl& g = *impl_;
  stats_.ui = list_.screenGraphics;
  stats_.overlays = list_.fullScreen;
  if (list_.screenBatches.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(g.uiProgram);
  // Canvas vertices are window pixels from the bottom-left.
  mat4 pixels = glm::ortho(0.0f, static_cast<float>(g.width), 0.0f, static_cast<float>(g.height), -1.0f, 1.0f);
  glUniformMatrix4fv(g.uiMatrix, 1, GL_FALSE, &pixels[0][0]);
  glUniform3f(g.uiRight, 1, 0, 0);
  glUniform3f(g.uiUp, 0, 1, 0);
  glUniform1i(g.uiTexture, 0);
  glActiveTexture(GL_TEXTURE0);
  g.boundUiTexture = -2;
  glBindVertexArray(g.uiVao);
  bool scissor = false;
  for (const UiBatch& b : list_.screenBatches) {
    if (b.clip != scissor) {
      scissor = b.clip;
      scissor ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    }
    if (b.clip) glScissor(b.scissor[0], b.scissor[1], std::max(0, b.scissor[2]), std::max(0, b.scissor[3]));
    BindUiTexture(b.texture);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindTexture(GL_TEXTURE_2D, 0);
  stats_.uiBatches += static_cast<int>(list_.screenBatches.size());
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
  Impl& g = *impl_;  // takes the room Prepare made
  CapturedImage image;
  if (!g.drawn) return image;
  image.width = g.width;
  image.height = g.height;
  const size_t bytes = static_cast<size_t>(g.width) * g.height * 4;
  if (g.captureRoom.size() == bytes) image.rgba = std::move(g.captureRoom);
  g.captureRoom = {};
  image.rgba.resize(bytes);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, g.width, g.height, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL's rows start at the bottom; a picture's at the top: rows swap in place. The frame is opaque
  // whatever the blending left in alpha.
  const size_t stride = static_cast<size_t>(g.width) * 4;
  uint8_t* pixels = image.rgba.data();
  for (int top = 0, bottom = g.height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels + top * stride, pixels + (top + 1) * stride, pixels + bottom * stride);
  for (size_t a = 3; a < image.rgba.size(); a += 4) pixels[a] = 255;
  return image;
}

}  // namespace engine::gl
