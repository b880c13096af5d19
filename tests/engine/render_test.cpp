// The renderer and the window: the primitive meshes, a race frame of the real game scene captured to PNG
// and checked for sky, ground and runner, blending and mirrored solids on a small scene, the window's
// event pump, and the executable's --screenshot. Needs a GL context (SDL's offscreen driver over Mesa);
// without one the GL cases are skipped with the reason.
#include <gtest/gtest.h>

#if VESKO_HAS_RENDER

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "app/game_app.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/window.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/primitive_meshes.h"
#include "engine/render/gl/screen_capture.h"
#include "engine/render/mesh_renderer.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "tests/support/game_scene.h"

namespace fs = std::filesystem;
using engine::Color;
using engine::Vector3;
using engine::gl::CapturedImage;
using engine::gl::Lighting;

namespace {

// Test pictures are kept beside the test binary's build, for a person to look at.
fs::path OutputDir() {
  fs::path dir = fs::path(VESKO_BINARY).parent_path() / "test-output";
  fs::create_directories(dir);
  return dir;
}

std::unique_ptr<engine::Window> OpenOffscreen(std::string& why) {
  engine::WindowOptions o;
  o.offscreen = true;
  return engine::Window::Open(o, why);
}

#define OPEN_WINDOW_OR_SKIP(window)                                           \
  std::string why_;                                                           \
  auto window = OpenOffscreen(why_);                                          \
  if (!window) GTEST_SKIP() << "no OpenGL context could be made: " << why_

// The shade the fixed light gives colour `c` on a surface facing `normal`.
Color Shaded(const Color& c, const Vector3& normal) {
  float k = Lighting::kAmbient + Lighting::kDiffuse * std::max(0.0f, glm::dot(glm::normalize(normal), Lighting::ToLight()));
  return {c.r * k, c.g * k, c.b * k, 1};
}
Color Mix(const Color& top, float alpha, const Color& under) {
  return {top.r * alpha + under.r * (1 - alpha), top.g * alpha + under.g * (1 - alpha),
          top.b * alpha + under.b * (1 - alpha), 1};
}
bool Near(const Color& a, const Color& b, float tol = 2.5f / 255) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}
// `pixel` is `base` under the fixed light at some angle: a multiple of it within the light's range.
bool IsShadeOf(const Color& pixel, const Color& base) {
  float bb = base.r * base.r + base.g * base.g + base.b * base.b;
  float k = (pixel.r * base.r + pixel.g * base.g + pixel.b * base.b) / bb;
  if (k < Lighting::kAmbient - 0.02f || k > Lighting::kAmbient + Lighting::kDiffuse + 0.02f) return false;
  return Near(pixel, {base.r * k, base.g * k, base.b * k, 1}, 3.0f / 255);
}
std::string Describe(const Color& c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f)", c.r, c.g, c.b);
  return buf;
}

// Pixels of `image` in the box [x0, x1) x [y0, y1) (rows from the top) for which `match` holds.
template <class F>
int Count(const CapturedImage& image, int x0, int y0, int x1, int y1, F&& match) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(image.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(image.width, x1); ++x)
      if (match(image.At(x, y))) ++n;
  return n;
}

// ---- meshes ----

TEST(PrimitiveMeshTest, ShapesAreClosedFaceOutwardAndHaveTheUsualSizes) {
  using engine::gl::PrimitiveMesh;
  constexpr float kPi = 3.14159265f;
  struct Case {
    const char* name;
    Vector3 min, max;
    float volume;  // closed solids; 0 for flat ones
    Vector3 faces;  // flat ones: the side they show
    float area;
  };
  const Case cases[] = {
      {"cube", Vector3(-0.5f), Vector3(0.5f), 1, {}, 0},
      {"sphere", Vector3(-0.5f), Vector3(0.5f), 4.0f / 3 * kPi * 0.125f, {}, 0},
      {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.25f + 4.0f / 3 * kPi * 0.125f, {}, 0},
      {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, kPi * 0.25f * 2, {}, 0},
      {"plane", {-5, 0, -5}, {5, 0, 5}, 0, {0, 1, 0}, 100},
      {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0, {0, 0, -1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrimitiveMesh which;
    ASSERT_TRUE(engine::gl::PrimitiveFromName(c.name, which));
    engine::gl::MeshData m = engine::gl::BuildPrimitive(which);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vector3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
    }
    EXPECT_LT(glm::length(lo - c.min), 1e-4f);
    EXPECT_LT(glm::length(hi - c.max), 1e-4f);
    // Signed volume (divergence theorem) is positive only if every triangle winds outward; the flat
    // ones show their area on the expected side.
    double volume = 0;
    Vector3 areaVector(0);
    int inward = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& d = m.vertices[m.indices[i + 2]];
      Vector3 face = glm::cross(b.position - a.position, d.position - a.position);
      if (glm::dot(face, a.normal + b.normal + d.normal) <= 0) ++inward;
      volume += glm::dot(a.position, glm::cross(b.position, d.position)) / 6.0;
      areaVector += face * 0.5f;
    }
    EXPECT_EQ(inward, 0) << "triangles winding against their normals";
    if (c.volume > 0) {
      EXPECT_NEAR(volume, c.volume, c.volume * 0.03);
    } else {
      EXPECT_LT(glm::length(areaVector - c.faces * c.area), 1e-3f);
    }
  }
  engine::gl::PrimitiveMesh ignored;
  EXPECT_FALSE(engine::gl::PrimitiveFromName("torus", ignored));
  EXPECT_FALSE(engine::gl::PrimitiveFromName("", ignored));
}

TEST(ScreenCaptureTest, WritePngNamesWhatStoppedIt) {
  CapturedImage ok;
  ok.width = 2;
  ok.height = 1;
  ok.rgba = {255, 0, 0, 255, 0, 0, 255, 255};
  struct Case {
    std::string path;
    CapturedImage image;
    std::string says;
  };
  const Case cases[] = {
      {"/nonexistent-folder-for-vesko/x.png", ok, "cannot write '/nonexistent-folder-for-vesko/x.png'"},
      {(OutputDir() / "empty.png").string(), CapturedImage{}, "no frame"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::gl::WritePng(c.path, c.image, error)) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// ---- the race ----

class RenderRaceTest : public testing_support::GameSceneTest {};

TEST_F(RenderRaceTest, RaceFrameShowsSkyGroundRunnerAndWater) {
  OPEN_WINDOW_OR_SKIP(window);
  engine::gl::GlRenderer& renderer = window->renderer();
  renderer.Install();
  LoadGame();
  ASSERT_TRUE(Controller::self);

  // The scene fades in from the black panel: the first frame is all but black.
  CapturedImage first = renderer.Capture();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Count(first, 0, 0, first.width, first.height, [](const Color& c) { return c.r + c.g + c.b > 0.15f; }), 0)
      << "the fade panel covers the first frame";

  PlayerView& player = *Controller::self->playerController->selfPlayer;
  auto* body = player.GetComponentInChildren<engine::SkinnedMeshRenderer>();
  ASSERT_TRUE(body && body->DrawnMaterial());
  const Color bodyColor = body->DrawnMaterial()->color();  // as the skin view chose it at start
  Color groundColor = engine::LoadSharedMaterial("Materials/World1")->color();
  Color waterColor = engine::LoadSharedMaterial("Materials/Water")->color();

  Controller::self->gameController->DoPlay();
  ASSERT_TRUE(testing_support::StepUntil([] { return GlobalData::isInGamePlay; }, 400)) << "the countdown ends";
  testing_support::Step(90);  // a second and a half of racing
  ASSERT_FALSE(GlobalData::isGameOver);

  CapturedImage frame = renderer.Capture();
  ASSERT_EQ(frame.width, engine::Screen::width);
  ASSERT_EQ(frame.height, engine::Screen::height);
  fs::path png = OutputDir() / "race.png";
  std::string error;
  ASSERT_TRUE(engine::gl::WritePng(png.string(), frame, error)) << error;
  EXPECT_EQ(renderer.stats().cameras, 1);
  EXPECT_GT(renderer.stats().opaque, 100);
  EXPECT_EQ(renderer.stats().overlays, 0) << "the fade panel is gone once the race runs";

  // The file holds the frame.
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 4);
  ASSERT_TRUE(pixels) << png;
  EXPECT_EQ(w, frame.width);
  EXPECT_EQ(h, frame.height);
  EXPECT_TRUE(std::equal(frame.rgba.begin(), frame.rgba.end(), pixels));
  stbi_image_free(pixels);

  const int W = frame.width, H = frame.height;
  const Color sky = renderer.skyColor;
  // The sky over the top rows.
  int top = H / 20;
  EXPECT_GE(Count(frame, 0, 0, W, top, [&](const Color& c) { return Near(c, sky); }), W * top * 95 / 100)
      << "top-left pixel " << Describe(frame.At(0, 0)) << ", sky " << Describe(sky);

  // The road's top face, lit from above, in the lower middle.
  Color road = Shaded(groundColor, {0, 1, 0});
  int roadPixels = Count(frame, W * 3 / 10, H * 6 / 10, W * 7 / 10, H * 95 / 100, [&](const Color& c) { return Near(c, road); });
  EXPECT_GT(roadPixels, (W * 4 / 10) * (H * 35 / 100) / 5) << "road " << Describe(road) << ", centre-bottom pixel "
                                                           << Describe(frame.At(W / 2, H * 9 / 10));

  // The player's runner near the lower centre, in its own colours: the body's and those of the parts it
  // wears (the dress covers most of the body). At least two different ones show around its body.
  engine::Camera* camera = engine::Camera::main();
  ASSERT_TRUE(camera);
  Vector3 onScreen = camera->WorldToScreenPoint(body->transform()->position());
  int px = static_cast<int>(onScreen.x), py = H - 1 - static_cast<int>(onScreen.y);
  EXPECT_GT(onScreen.z, 0);
  EXPECT_GT(px, W / 4);
  EXPECT_LT(px, W * 3 / 4);
  EXPECT_GT(py, H / 2) << "the runner is in the lower half";
  std::vector<Color> runnerColors{bodyColor};
  for (auto* part : player.gameObject()->GetComponentsInChildren<engine::MeshRenderer>())
    if (const engine::Material* m = part->DrawnMaterial();
        m && std::find(runnerColors.begin(), runnerColors.end(), m->color()) == runnerColors.end())
      runnerColors.push_back(m->color());
  std::string seen;
  int coloursShown = 0;
  for (const Color& colour : runnerColors) {
    int n = Count(frame, px - W / 10, py - H / 10, px + W / 10, py + H / 10,
                  [&](const Color& c) { return IsShadeOf(c, colour); });
    seen += " " + Describe(colour) + ":" + std::to_string(n);
    if (n >= 30) ++coloursShown;
  }
  EXPECT_GE(coloursShown, 2) << "runner colours and their pixels around (" << px << ", " << py << "):" << seen;

  // The water is blended over what lies behind it (here the sky).
  Color water = Mix(Shaded(waterColor, {0, 1, 0}), waterColor.a, sky);
  EXPECT_GT(Count(frame, 0, 0, W, H, [&](const Color& c) { return Near(c, water); }), W * H / 100)
      << "water " << Describe(water) << ", left-edge pixel " << Describe(frame.At(2, H / 4));
}

// ---- a small scene: clears, blending order, mirrored solids ----

class RenderSceneTest : public testing_support::GameSceneTest {
 protected:
  engine::GameObject* Mesh(const char* name, const char* mesh, Vector3 at, Vector3 scale, Color color) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale(scale);
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->mesh = mesh;
    r->material().SetMainColor(color);
    return go;
  }
};

TEST_F(RenderSceneTest, TransparentQuadsBlendBackToFrontAndMirroredSolidsShowTheirOutside) {
  OPEN_WINDOW_OR_SKIP(window);
  const Color background{0.1f, 0.2f, 0.3f, 1};
  engine::GameObject* cam = engine::GameObject::Create("Camera");
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->clearFlags = engine::CameraClearFlags::SolidColor;
  camera->backgroundColor = background;
  const Color green{0, 0.8f, 0, 1}, red{1, 0, 0, 0.5f}, blue{0, 0, 1, 0.5f};
  // A wall across the middle, and in front of it two half-clear quads, the nearer one made first.
  Mesh("Wall", "cube", {0, 0, 10}, {8, 2, 1}, green);
  Mesh("Near", "quad", {0, 0, 4}, {0.4f, 0.4f, 1}, red);
  Mesh("Far", "quad", {0, 0, 6}, {1, 1, 1}, blue);
  // Two boxes above the wall, one mirrored: both show the face that looks at the camera.
  Color grey{0.8f, 0.8f, 0.8f, 1};
  Mesh("Box", "cube", {-2, 2.5f, 10}, {1.5f, 1.5f, 1.5f}, grey);
  Mesh("Mirrored", "cube", {2, 2.5f, 10}, {-1.5f, 1.5f, 1.5f}, grey);
  testing_support::Step(1);
  window->renderer().Render();
  CapturedImage frame = window->renderer().Capture();
  ASSERT_FALSE(frame.empty());
  std::string error;
  ASSERT_TRUE(engine::gl::WritePng((OutputDir() / "blend.png").string(), frame, error)) << error;

  auto pixelAt = [&](Vector3 world) {
    Vector3 s = camera->WorldToScreenPoint(world);
    return frame.At(static_cast<int>(s.x), frame.height - 1 - static_cast<int>(s.y));
  };
  Color wall = Shaded(green, {0, 0, -1});
  Color behind = Mix(Shaded(blue, {0, 0, -1}), 0.5f, wall);
  struct Case {
    const char* what;
    Vector3 at;
    Color expected;
  };
  const Case cases[] = {
      {"wall", {2.5f, 0, 9.5f}, wall},
      {"far quad over the wall", {0.4f, 0.4f, 6}, behind},
      {"near quad over both", {0, 0, 4}, Mix(Shaded(red, {0, 0, -1}), 0.5f, behind)},
      {"box front", {-2, 2.5f, 9.25f}, Shaded(grey, {0, 0, -1})},
      {"mirrored box front", {2, 2.5f, 9.25f}, Shaded(grey, {0, 0, -1})},
  };
  EXPECT_TRUE(Near(frame.At(1, 1), background)) << "the camera's solid colour: " << Describe(frame.At(1, 1));
  for (const Case& c : cases) {
    Color got = pixelAt(c.at);
    EXPECT_TRUE(Near(got, c.expected)) << c.what << ": " << Describe(got) << " expected " << Describe(c.expected);
  }
}

// ---- the window's events ----

TEST(WindowTest, PumpTurnsSdlEventsIntoInputAndScreenSizes) {
  engine::Input::Reset();
  OPEN_WINDOW_OR_SKIP(window);
  using engine::Input;
  using engine::KeyCode;
  const int H = engine::Screen::height;
  auto send = [](SDL_Event e) { SDL_PushEvent(&e); };
  auto frame = [&] {
    window->Pump();
    Input::BeginFrame();
  };
  auto mouse = [](Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    return e;
  };
  auto key = [](Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat;
    return e;
  };

  struct Case {
    const char* what;
    std::vector<SDL_Event> events;
    std::function<bool()> holds;
  };
  const Case cases[] = {
      {"left button is the primary pointer, origin bottom-left",
       {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20)},
       [&] { return Input::GetMouseButtonDown(0) && Input::mousePosition() == Vector3(10, H - 1 - 20, 0); }},
      {"release", {mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 40)},
       [&] { return Input::GetMouseButtonUp(0) && !Input::GetMouseButton(0); }},
      {"right button", {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1)},
       [&] { return Input::GetMouseButtonDown(1) && !Input::GetMouseButtonDown(0); }},
      {"a touch's mouse echo is not a second press",
       {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID)},
       [&] { return !Input::GetMouseButtonDown(0); }},
      {"Escape is the back key", {key(SDL_KEYDOWN, SDLK_ESCAPE)}, [&] { return Input::GetBackKeyDown(); }},
      {"the device's back key", {key(SDL_KEYDOWN, SDLK_AC_BACK)},
       [&] { return Input::GetKeyDown(KeyCode::Back) && Input::GetBackKeyDown(); }},
      {"letters and repeats", {key(SDL_KEYDOWN, SDLK_t), key(SDL_KEYDOWN, SDLK_t, 1)},
       [&] { return Input::GetKeyDown(KeyCode::T); }},
      {"held after a repeat-only frame", {key(SDL_KEYDOWN, SDLK_t, 1)},
       [&] { return Input::GetKey(KeyCode::T) && !Input::GetKeyDown(KeyCode::T); }},
  };
  for (const Case& c : cases) {
    for (const SDL_Event& e : c.events) send(e);
    frame();
    EXPECT_TRUE(c.holds()) << c.what;
  }

  // The first finger drives the primary pointer; positions come in 0..1 from the top-left.
  SDL_Event down{};
  down.type = SDL_FINGERDOWN;
  down.tfinger.touchId = 7;
  down.tfinger.fingerId = 123456789;
  down.tfinger.x = 0.5f;
  down.tfinger.y = 0.25f;
  send(down);
  frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vector3(engine::Screen::width * 0.5f, H * 0.75f, 0));
  SDL_Event up = down;
  up.type = SDL_FINGERUP;
  send(up);
  frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));

  // A resize reaches Screen and the next frame's size; closing asks to quit.
  SDL_SetWindowSize(static_cast<SDL_Window*>(window->nativeHandle()), 300, 500);
  frame();
  EXPECT_EQ(engine::Screen::width, 300);
  EXPECT_EQ(engine::Screen::height, 500);
  window->renderer().Render();
  CapturedImage shot = window->renderer().Capture();
  EXPECT_EQ(shot.width, 300);
  EXPECT_EQ(shot.height, 500);
  EXPECT_FALSE(window->quitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  send(quit);
  frame();
  EXPECT_TRUE(window->quitRequested());
  engine::Input::Reset();
}

// ---- the executable ----

struct RunResult {
  int exitCode;
  std::string out;
};
// Runs a shell command line (environment settings first, then the binary and its options).
RunResult RunBinary(const std::string& commandLine) {
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  std::string out;
  std::array<char, 4096> buf{};
  while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) out.append(buf.data(), n);
  int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(RenderAppTest, ScreenshotWritesTheLastFrameOrSaysWhyNot) {
  bool mesa = false;
  {
    OPEN_WINDOW_OR_SKIP(probe);  // the child process gets the same GL as this one
    mesa = std::string(reinterpret_cast<const char*>(glGetString(GL_VERSION))).find("Mesa") != std::string::npos;
  }
  fs::path dir = OutputDir();
  fs::path data = fs::temp_directory_path() / ("vesko-shot-" + std::to_string(getpid()));
  // Mesa refuses a 3.3 core context when told it has only 3.0: the run without GL.
  const std::string noGl = "MESA_GL_VERSION_OVERRIDE=3.0 ";
  struct Case {
    const char* what;
    std::string env, file;
    int exitCode;
    std::string says;
    bool needsMesa;
  };
  const Case cases[] = {
      {"a headless run writes its last frame", "", (dir / "headless.png").string(), 0, "vesko: 30 frames", false},
      {"a missing folder is refused before the run", "", "/nonexistent-vesko/x.png", app::kBadOption,
       "vesko: --screenshot: folder '/nonexistent-vesko' does not exist", false},
      {"no GL context: the screenshot cannot be had", noGl, (dir / "nogl.png").string(), app::kRunErrors,
       "vesko: --screenshot needs an OpenGL context, and none could be made: ", true},
      {"no GL context and no screenshot: the run draws nothing and succeeds", noGl, "", 0, "vesko: 30 frames", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsMesa && !mesa) continue;  // other drivers ignore the override
    if (!c.file.empty()) fs::remove(c.file);
    RunResult r = RunBinary(c.env + VESKO_BINARY + std::string(" --headless --frames 30 --data-dir ") +
                            data.string() + (c.file.empty() ? "" : " --screenshot " + c.file));
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    if (c.exitCode != 0) {
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }
    int w = 0, h = 0, channels = 0;
    bool written = !c.file.empty() && stbi_info(c.file.c_str(), &w, &h, &channels);
    EXPECT_EQ(written, c.exitCode == 0 && !c.file.empty());
    if (written) {
      EXPECT_EQ(w, engine::Screen::kDefaultWidth);
      EXPECT_EQ(h, engine::Screen::kDefaultHeight);
    }
  }
  fs::remove_all(data);
}

}  // namespace

#else

TEST(RenderTest, NeedsTheRendererBuild) { GTEST_SKIP() << "built with VESKO_RENDER=OFF: no window, nothing drawn"; }

#endif
