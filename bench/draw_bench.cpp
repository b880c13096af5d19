// Drawing a race frame on the GL driver (the offscreen one in CI), held against its floors in the same
// run: clearing and presenting the same window, and the same triangles (the race frame's meshes, each drawn as many times, at the same size) from
// buffers uploaded once, one instanced draw per mesh kind. Both wait for the driver to finish, so the
// rasteriser's work counts too.
#include <benchmark/benchmark.h>

#if VESKO_HAS_RENDER

#include <SDL.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scenes.h"
#include "engine/engine.h"
#include "engine/input/input.h"
#include "engine/window/window.h"
#include "engine/prefs/preferences.h"
#include "engine/render/camera.h"
#include "engine/render/gl/draw_list.h"
#include "engine/render/gl/primitive_meshes.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"

namespace {
// Four benchmarks share one set-up: RaceWindow brings the game to the same point of a race and
// hands back the window, whose GL context their own GL calls then use. One times the renderer on
// that frozen moment, one steps the world for a long run, and two time plain GL work as floors.
// The triangle floor takes its input from the renderer's draw list, so the renderer must draw once
// before the list is read. World and game state are global, so the benchmarks run one after
// another and each set-up begins with a fresh launch.
constexpr double kFrame = 1.0 / 60.0;

// Scene 0 racing, drawn by an offscreen window's renderer; nullptr (with `why`) without GL.
std::unique_ptr<engine::Window> RaceWindow(std::string& why) {
  using namespace engine;
  Launch();
  Log::SetMinimumLevel(LogLevel::Error);
  // Stored preferences outlive a launch, so they are cleared to keep an earlier run's progress
  // from changing the scene.
  Preferences::DeleteAll();
  WindowOptions o;
  o.offscreen = true;
  // Opened before the scene loads, so Screen has its size from the first frame. On failure no
  // scene is loaded yet, which is why callers return without resetting the world.
  std::unique_ptr<Window> window = Window::Open(o, why);
  if (!window) return nullptr;
  InstallScenes();
  // From here World::Frame draws as well as steps. BM_LongOffscreenRun depends on this, as it
  // never calls Render itself.
  window->renderer().DrawEveryFrame();
  World::Get().LoadSceneNow(0);
  World::Get().Frame(kFrame);
  // Controller::self and its gameController are used without a check, so the scene load and the
  // frame above must have set them.
  Controller::self->gameController->DoPlay();
  GlobalData::isInGamePlay = true;
  // 120 steps of 1/60 s take the race two seconds of game time past its start.
  for (int i = 0; i < 120; ++i) World::Get().Frame(kFrame);
  return window;
}

void BM_RaceFrameDrawn(benchmark::State& state) {
  std::string why;
  auto window = RaceWindow(why);
  if (!window) {
    state.SkipWithError(why.c_str());
    return;
  }
  engine::gl::GlRenderer& renderer = window->renderer();
  // No world frame runs inside the loop, so the iterations draw the same moment and game logic
  // stays out of the time.
  for (auto _ : state) {
    renderer.Render();
    glFinish();
  }
  const auto& s = renderer.stats();
  // The renderer is reached through the window, so its figures are read before window.reset().
  state.counters["draws"] = s.meshDraws + s.uiBatches;
  state.counters["items"] = static_cast<double>(renderer.drawList().items.size());
  window.reset();
  engine::World::Get().Reset();
}
// Wall time is what counts here: the CPU time of the calling thread would miss rasteriser work
// done on the driver's own threads.
BENCHMARK(BM_RaceFrameDrawn)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Resident memory in MiB.
double ResidentMiB() {
  // The first two fields of statm are the total and the resident size, both in pages; the first is
  // read only to reach the second. A file that cannot be opened or parsed gives 0.
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  // With 4096-byte pages, 25600 resident pages are 104857600 bytes, or 100 MiB.
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A long run drawing every frame into the offscreen window with nobody presenting it, as the in-process
// tests do: what the driver keeps must not grow with the frames. Reports the resident memory after 300
// frames and after all of them.
void BM_LongOffscreenRun(benchmark::State& state) {
  std::string why;
  auto window = RaceWindow(why);
  if (!window) {
    state.SkipWithError(why.c_str());
    return;
  }
  double at300 = 0, atEnd = 0;
  for (auto _ : state) {
    for (int f = 0; f < state.range(0); ++f) {
      engine::World::Get().Frame(kFrame);
      // f counts from 0, so 299 is the 300th frame. With an argument below 300 the counter would
      // stay 0.
      if (f == 299) at300 = ResidentMiB();
    }
    // Queued drawing is finished first, so the closing figure is not taken with work still
    // outstanding.
    glFinish();
    atEnd = ResidentMiB();
  }
  state.counters["MiB_at_300"] = at300;
  state.counters["MiB_at_end"] = atEnd;
  window.reset();
  engine::World::Get().Reset();
}
// One iteration is the whole run of 2400 frames. A second would start from memory the first had
// already grown and overwrite the figure at 300.
BENCHMARK(BM_LongOffscreenRun)->Arg(2400)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The lowest floor: clearing the same window and presenting it.
void BM_ClearPresentFloor(benchmark::State& state) {
  std::string why;
  auto window = RaceWindow(why);
  if (!window) {
    state.SkipWithError(why.c_str());
    return;
  }
  for (auto _ : state) {
    // Framebuffer 0 is the window's own, the one the swap presents; the frames of the set-up may
    // have left another bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, engine::Screen::width, engine::Screen::height);
    glClearColor(0.5f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window->nativeHandle()));
    glFinish();
  }
  window.reset();
  engine::World::Get().Reset();
}
BENCHMARK(BM_ClearPresentFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A mat4 attribute takes four locations, so aMvp at 3 fills 3 to 6, and the instance set-up must
// feed all four.
constexpr const char* kFloorVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in mat4 aMvp;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vNormal = aNormal;
  vColor = aColor;
  gl_Position = aMvp * vec4(aPosition, 1.0);
}
)";
// Shared by both programs. Brightness runs from 0.55 for normals level or pointing down to 1.0 for
// those straight up; the interface's vertex shader passes an upward normal, so its colours come
// through unshaded.
constexpr const char* kFloorFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb * (0.55 + 0.45 * max(vNormal.y, 0.0)), vColor.a); }
)";
// The interface's triangles in window pixels, their colours blended over the scene.
constexpr const char* kFloorUiVertex = R"(#version 330 core
layout(location = 0) in vec3 aAnchor;
layout(location = 3) in vec4 aColor;
uniform vec2 uPixels;
out vec3 vNormal;
out vec4 vColor;
void main() {
  vNormal = vec3(0.0, 1.0, 0.0);
  vColor = aColor;
  gl_Position = vec4(aAnchor.xy / uPixels * 2.0 - 1.0, 0.0, 1.0);
}
)";

GLuint Program(const char* vertex) {
  auto compile = [](GLenum type, const char* text) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
  };
  GLuint p = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, kFloorFragment);
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // A shader attached to a program is only marked here and goes when the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  return p;
}

// Uploaded byte for byte as per-instance vertex data. The colour attribute is read from offset 0,
// so color must stay the first field.
struct Instance {
  engine::Color color;
  engine::mat4 mvp;
};

void BM_RaceTrianglesFloor(benchmark::State& state) {
  using namespace engine;
  std::string why;
  auto window = RaceWindow(why);
  if (!window) {
    state.SkipWithError(why.c_str());
    return;
  }
  // The race frame's items as the renderer gathered them, placed once for the main camera.
  window->renderer().Render();
  // A reference into the renderer, used until the last counter is set: the window must live that
  // long, and another Render could change the list.
  const gl::DrawList& list = window->renderer().drawList();
  const Camera* camera = Camera::main();
  if (!camera) {
    state.SkipWithError("scene 0 has no main camera");
    return;
  }
  mat4 viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
  // Indexed by mesh kind, so each kind becomes one instanced draw per pass. Draw order survives
  // only within a kind. The full matrix is multiplied out here, outside the timed loop.
  std::array<std::vector<Instance>, gl::kPrimitiveMeshCount> opaque, blended;
  for (const gl::DrawItem& item : list.items)
    (item.transparent ? blended : opaque)[item.mesh].push_back({item.color, viewProjection * item.model});

  const int width = Screen::width, height = Screen::height;
  // An offscreen target of the window's size, so that the same number of pixels is covered without
  // presenting.
  GLuint fbo = 0, buffers[2] = {0, 0};
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(2, buffers);
  glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);

  // Per mesh kind and pass: the mesh and its instances, uploaded once.
  struct Batch {
    // The three buffers hold vertices, indices and instances, in that order. Batch frees nothing
    // itself, so copies are harmless and the names are deleted after the loop.
    GLuint vao = 0, buffers[3] = {0, 0, 0};
    GLsizei indices = 0, instances = 0;
  };
  std::vector<Batch> batches[2];
  for (int pass = 0; pass < 2; ++pass)
    for (int mesh = 0; mesh < gl::kPrimitiveMeshCount; ++mesh) {
      const std::vector<Instance>& instances = (pass ? blended : opaque)[mesh];
      // Unused kinds get no batch, so they cost no draw and are not in the "draws" counter.
      if (instances.empty()) continue;
      gl::MeshData data = gl::BuildPrimitive(static_cast<gl::PrimitiveMesh>(mesh));
      Batch b;
      b.indices = static_cast<GLsizei>(data.indices.size());
      b.instances = static_cast<GLsizei>(instances.size());
      glGenVertexArrays(1, &b.vao);
      glGenBuffers(3, b.buffers);
      // The vertex array records the attribute pointers and the index buffer bound below, so the
      // timed loop has to bind nothing else.
      glBindVertexArray(b.vao);
      glBindBuffer(GL_ARRAY_BUFFER, b.buffers[0]);
      glBufferData(GL_ARRAY_BUFFER, data.vertices.size() * sizeof(gl::MeshVertex), data.vertices.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(gl::MeshVertex), nullptr);
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(gl::MeshVertex),
                            reinterpret_cast<void*>(offsetof(gl::MeshVertex, normal)));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.buffers[1]);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, data.indices.size() * sizeof(uint32_t), data.indices.data(), GL_STATIC_DRAW);
      glBindBuffer(GL_ARRAY_BUFFER, b.buffers[2]);
      glBufferData(GL_ARRAY_BUFFER, instances.size() * sizeof(Instance), instances.data(), GL_STATIC_DRAW);
      glEnableVertexAttribArray(2);
      glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), nullptr);
      // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
      glVertexAttribDivisor(2, 1);
      // One attribute per matrix column: c = 2 sets location 5, two vec4 past the start of mvp.
      for (int c = 0; c < 4; ++c) {
        glEnableVertexAttribArray(3 + c);
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(offsetof(Instance, mvp) + sizeof(vec4) * c));
        glVertexAttribDivisor(3 + c, 1);
      }
      batches[pass].push_back(b);
    }
  // The canvases' triangles, which the list gathers before those of world graphics.
  GLsizei uiVertices = 0;
  // The end of the furthest screen batch is the number of vertices to upload: batches of 6 from 0
  // and 12 from 6 give 18. Without screen batches it stays 0 and the draw covers nothing.
  for (const gl::UiBatch& b : list.screenBatches) uiVertices = std::max<GLsizei>(uiVertices, b.first + b.count);
  GLuint uiVao = 0, uiVbo = 0;
  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, uiVertices * sizeof(gl::UiVertex), list.vertices.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(gl::UiVertex), nullptr);
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(gl::UiVertex),
                        reinterpret_cast<void*>(offsetof(gl::UiVertex, color)));
  glBindVertexArray(0);
  GLuint program = Program(kFloorVertex), uiProgram = Program(kFloorUiVertex);
  // glUniform2f writes to the program in use, so this comes first. The program keeps the value, so
  // once is enough. For a width of 540, x = 270 lands at 0, the middle of clip space.
  glUseProgram(uiProgram);
  glUniform2f(glGetUniformLocation(uiProgram, "uPixels"), static_cast<float>(width), static_cast<float>(height));

  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, width, height);
    glClearColor(0.5f, 0.7f, 0.9f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glUseProgram(program);
    glEnable(GL_DEPTH_TEST);
    glFrontFace(GL_CW);  // the scene is left-handed: the view turns its counter-clockwise faces round
    for (int pass = 0; pass < 2; ++pass) {
      // Solids show their front faces only; blended things both sides.
      pass ? glDisable(GL_CULL_FACE) : glEnable(GL_CULL_FACE);
      pass ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      // Blended things are still tested against the solids' depth but write none, so they do not
      // hide one another.
      glDepthMask(pass ? GL_FALSE : GL_TRUE);
      for (const Batch& b : batches[pass]) {
        glBindVertexArray(b.vao);
        glDrawElementsInstanced(GL_TRIANGLES, b.indices, GL_UNSIGNED_INT, nullptr, b.instances);
      }
    }
    // glClear obeys the depth mask: left off, the next iteration's depth clear would do nothing.
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glUseProgram(uiProgram);
    glBindVertexArray(uiVao);
    // Blending is still on from the second pass, and with the depth test off the interface lands
    // over the whole scene.
    glDrawArrays(GL_TRIANGLES, 0, uiVertices);
    glDisable(GL_BLEND);
    glFinish();
  }
  int draws = 0;
  for (auto& pass : batches) {
    for (Batch& b : pass) {
      glDeleteVertexArrays(1, &b.vao);
      glDeleteBuffers(3, b.buffers);
    }
    // Deleting the GL names leaves the vector's entries in place, so its size still counts the
    // draws.
    draws += static_cast<int>(pass.size());
  }
  // The deletions need the window's context, so they come before window.reset().
  glDeleteProgram(program);
  glDeleteProgram(uiProgram);
  glDeleteVertexArrays(1, &uiVao);
  glDeleteBuffers(1, &uiVbo);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(2, buffers);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The extra one is the interface's single draw.
  state.counters["draws"] = draws + 1;
  state.counters["items"] = static_cast<double>(list.items.size());
  window.reset();
  engine::World::Get().Reset();
}
BENCHMARK(BM_RaceTrianglesFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

#endif
