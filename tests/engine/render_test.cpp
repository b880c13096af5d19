// The renderer and the window: the primitive meshes and sprites, a race frame of the real game scene
// captured to PNG and checked for sky, ground and runner, blending and mirrored solids on a small scene,
// frames drawn with like items together and item by item compared byte for byte,
// material pictures and the sky picture,
// the interface over the scene and in the world, the window's event pump, and the executable's --screenshot. Needs a GL context (SDL's offscreen driver over Mesa);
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
#include <map>
#include <tuple>

#include "app/game_app.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/window/window.h"
#include "engine/render/camera.h"
#include "engine/render/drawer.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/primitive_meshes.h"
#include "engine/render/gl/screen_capture.h"
#include "engine/render/gl/sprites.h"
#include "engine/render/scene_look.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/foundation/game_behaviour.h"
#include "game/foundation/global_data.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/environment_view.h"
#include "game/gameplay/game_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/player_view.h"
#include "tests/support/game_scene.h"

namespace fs = std::filesystem;
using engine::Color;
using engine::vec3;
using engine::gl::CapturedImage;
using engine::gl::GlRenderer;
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
Color Shaded(const Color& c, const vec3& normal) {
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
    vec3 min, max;
    float volume;  // closed solids; 0 for flat ones
    vec3 faces;  // flat ones: the side they show
    float area;
  };
  const Case cases[] = {
      {"cube", vec3(-0.5f), vec3(0.5f), 1, {}, 0},
      {"sphere", vec3(-0.5f), vec3(0.5f), 4.0f / 3 * kPi * 0.125f, {}, 0},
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
    vec3 lo(1e9f), hi(-1e9f);
    for (const auto& v : m.vertices) {
      lo = glm::min(lo, v.position);
      hi = glm::max(hi, v.position);
      EXPECT_NEAR(glm::length(v.normal), 1, 1e-4f);
    }
    EXPECT_LT(glm::length(lo - c.min), 1e-4f);
    EXPECT_LT(glm::length(hi - c.max), 1e-4f);
    // Texture coordinates span the whole picture and stay inside it.
    engine::vec2 uvLo(1e9f), uvHi(-1e9f);
    for (const auto& v : m.vertices) {
      uvLo = glm::min(uvLo, v.uv);
      uvHi = glm::max(uvHi, v.uv);
    }
    EXPECT_LT(glm::length(uvLo - engine::vec2(0)), 1e-5f);
    EXPECT_LT(glm::length(uvHi - engine::vec2(1)), 1e-5f);
    // Signed volume (divergence theorem) is positive only if every triangle winds outward; the flat
    // ones show their area on the expected side.
    double volume = 0;
    vec3 areaVector(0);
    int inward = 0, mirrored = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& d = m.vertices[m.indices[i + 2]];
      vec3 face = glm::cross(b.position - a.position, d.position - a.position);
      if (glm::dot(face, a.normal + b.normal + d.normal) <= 0) ++inward;
      // Outward triangles show clockwise in the scene's left-handed view; an unmirrored picture turns
      // the same way in u, v.
      engine::vec2 e1 = b.uv - a.uv, e2 = d.uv - a.uv;
      if (e1.x * e2.y - e1.y * e2.x > 1e-7f) ++mirrored;
      volume += glm::dot(a.position, glm::cross(b.position, d.position)) / 6.0;
      areaVector += face * 0.5f;
    }
    EXPECT_EQ(inward, 0) << "triangles winding against their normals";
    EXPECT_EQ(mirrored, 0) << "triangles showing their picture mirrored";
    if (c.volume > 0) {
      // The round ones are faceted for a phone's screen (16 around, 12 pole to pole): their corners lie
      // on the round solid, so they hold a little less.
      EXPECT_LE(volume, c.volume * 1.0001);
      EXPECT_GE(volume, c.volume * 0.95);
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
      // The whole picture or a failure: a device that takes no bytes is not a written file.
      {"/dev/full", ok, "cannot write '/dev/full': No space left on device"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(engine::gl::WritePng(c.path, c.image, error)) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// The file holds exactly the frame's colours, whatever its size: a lone pixel, fewer rows than one band
// takes, and a full frame of flat colour beside noise, deflated in bands; written on its own, through an
// encoder made ready before the frame, and through that encoder again once its helpers are spent.
TEST(ScreenCaptureTest, WritePngKeepsEveryPixel) {
  const std::pair<int, int> sizes[] = {{1, 1}, {5, 3}, {540, 960}, {333, 257}};
  uint32_t seed = 12345;
  for (auto [width, height] : sizes) {
    engine::PngEncoder ahead;
    CapturedImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < image.rgba.size(); ++i) {
      const size_t pixel = i / 4;
      seed = seed * 1664525u + 1013904223u;
      // The upper half flat, the lower half noise; alpha is not kept.
      const bool flat = pixel < image.rgba.size() / 8;
      image.rgba[i] = i % 4 == 3 ? 255 : flat ? static_cast<uint8_t>(40 * (i % 4)) : static_cast<uint8_t>(seed >> 24);
    }
    for (const char* way : {"alone", "ahead", "spent"}) {
      const fs::path png =
          OutputDir() / ("exact-" + std::to_string(width) + "x" + std::to_string(height) + "-" + way + ".png");
      std::string error;
      const bool written = std::string(way) == "alone" ? engine::gl::WritePng(png.string(), image, error)
                                                       : engine::gl::WritePng(png.string(), image, ahead, error);
      ASSERT_TRUE(written) << error;
      int w = 0, h = 0, channels = 0;
      unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 4);
      ASSERT_TRUE(pixels) << png << ": " << stbi_failure_reason();
      EXPECT_EQ(w, width);
      EXPECT_EQ(h, height);
      EXPECT_EQ(channels, 3) << "a frame is stored without alpha";
      EXPECT_TRUE(std::equal(image.rgba.begin(), image.rgba.end(), pixels)) << png;
      stbi_image_free(pixels);
    }
  }
}

// ---- the race ----

// Like items drawn together with one call each run give the very picture that drawing each on its own
// gives, whether runs are whole or cut short. `fewerBy`: how many items a whole run holds on average,
// at least.
void ExpectDrawingTogetherChangesNothing(engine::gl::GlRenderer& renderer, int fewerBy) {
  struct Case {
    const char* what;
    int instancesPerDraw;
  };
  const Case cases[] = {{"each item on its own", 1}, {"runs cut at three", 3}, {"whole runs", 1 << 16}};
  CapturedImage alone;
  int items = 0, drawsAlone = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renderer.SetInstancesPerDraw(c.instancesPerDraw);
    renderer.Render();
    CapturedImage frame = renderer.Capture();
    ASSERT_FALSE(frame.empty());
    const auto& stats = renderer.stats();
    if (c.instancesPerDraw == 1) {
      alone = frame;
      items = stats.opaque + stats.transparent;
      drawsAlone = stats.meshDraws;
      EXPECT_EQ(drawsAlone, items);
      continue;
    }
    EXPECT_EQ(stats.opaque + stats.transparent, items) << "the same items";
    EXPECT_LT(stats.meshDraws, drawsAlone);
    if (c.instancesPerDraw > 3) EXPECT_LE(stats.meshDraws * fewerBy, items) << "like items fall in few runs";
    int differing = 0;
    for (size_t i = 0; i < frame.rgba.size(); ++i) differing += frame.rgba[i] != alone.rgba[i];
    EXPECT_EQ(differing, 0) << "bytes that differ from the frame drawn item by item";
  }
  renderer.SetInstancesPerDraw(1 << 16);
}

class RenderRaceTest : public testing_support::GameSceneTest {};

TEST_F(RenderRaceTest, RaceFrameShowsSkyGroundRunnerAndWater) {
  OPEN_WINDOW_OR_SKIP(window);
  engine::gl::GlRenderer& renderer = window->renderer();
  renderer.DrawEveryFrame();
  LoadGame();
  ASSERT_TRUE(Controller::self);

  // The scene fades in from the black panel: the first frame is all but black.
  CapturedImage first = renderer.Capture();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Count(first, 0, 0, first.width, first.height, [](const Color& c) { return c.r + c.g + c.b > 0.15f; }), 0)
      << "the fade panel covers the first frame";

  PlayerView& player = *Controller::self->playerController->selfPlayer;
  auto* body = player.FindInChildren<engine::SkinnedMeshDrawer>();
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
  EXPECT_GT(renderer.stats().ui, 0) << "the race's interface is drawn";

  // The file holds the frame.
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &channels, 4);
  ASSERT_TRUE(pixels) << png;
  EXPECT_EQ(w, frame.width);
  EXPECT_EQ(h, frame.height);
  EXPECT_TRUE(std::equal(frame.rgba.begin(), frame.rgba.end(), pixels));
  stbi_image_free(pixels);

  const int W = frame.width, H = frame.height;
  ASSERT_TRUE(engine::Camera::main());
  const Color sky = engine::gl::GlRenderer::ClearColor(*engine::Camera::main());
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
  vec3 onScreen = camera->WorldToScreen(body->transform()->position());
  int px = static_cast<int>(onScreen.x), py = H - 1 - static_cast<int>(onScreen.y);
  EXPECT_GT(onScreen.z, 0);
  EXPECT_GT(px, W / 4);
  EXPECT_LT(px, W * 3 / 4);
  EXPECT_GT(py, H / 2) << "the runner is in the lower half";
  std::vector<Color> runnerColors{bodyColor};
  for (auto* part : player.gameObject()->FindAllInChildren<engine::MeshDrawer>())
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

  // The race's solids, blended water and interface, drawn together and item by item.
  ExpectDrawingTogetherChangesNothing(renderer, 4);
}

// ---- a small scene: clears, blending order, mirrored solids ----

class RenderSceneTest : public testing_support::GameSceneTest {
 protected:
  engine::GameObject* Mesh(const char* name, const char* mesh, vec3 at, vec3 scale, Color color) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale(scale);
    auto* r = go->Add<engine::MeshDrawer>();
    r->mesh = mesh;
    r->material().SetMainColor(color);
    return go;
  }
};

// A frame made ahead without GL (as a headless run makes its last one while its window opens) draws
// the same picture as one gathered and drawn at once: the game's first scene with its interface, and a
// textured solid in front of its camera.
TEST_F(RenderSceneTest, AFramePreparedAheadDrawsTheSamePicture) {
  OPEN_WINDOW_OR_SKIP(window);
  LoadGame();
  engine::Camera* main = engine::Camera::main();
  ASSERT_TRUE(main);
  engine::Transform* eye = main->transform();
  engine::GameObject* cube =
      Mesh("Checked", "cube", eye->position() + eye->forward() * 6.0f, vec3(2), {0.9f, 0.6f, 0.3f, 1});
  cube->Find<engine::MeshDrawer>()->material().SetTexture("_BaseMap", "checker");
  testing_support::Step(1);
  window->renderer().Render();
  const CapturedImage drawn = window->renderer().Capture();

  GlRenderer::PreparedFrame frame = GlRenderer::Prepare();
  auto made = [](const std::vector<engine::gl::SpriteImage>& images) {
    return std::count_if(images.begin(), images.end(), [](const auto& i) { return i.size > 0; });
  };
  EXPECT_GT(made(frame.sprites), 1) << "the interface's pictures are made ahead";
  EXPECT_EQ(made(frame.materials), 1) << "and the cube's";
  std::string error;
  std::unique_ptr<GlRenderer> fresh = GlRenderer::Create(error);
  ASSERT_TRUE(fresh) << error;
  fresh->Render(std::move(frame));
  const CapturedImage ahead = fresh->Capture();
  ASSERT_EQ(ahead.width, drawn.width);
  ASSERT_EQ(ahead.height, drawn.height);
  EXPECT_TRUE(ahead.rgba == drawn.rgba) << "the same picture";
  EXPECT_GT(fresh->stats().ui, 0);
  EXPECT_EQ(fresh->stats().ui, window->renderer().stats().ui);
  EXPECT_EQ(fresh->stats().opaque, window->renderer().stats().opaque);
}

// A frame prepared for another screen size than the one drawn is gathered again, and what its data was
// warned of is not warned of a second time.
TEST_F(RenderSceneTest, AFramePreparedForAnotherSizeIsGatheredAgainWithoutRepeatingItsWarnings) {
  OPEN_WINDOW_OR_SKIP(window);
  LoadGame();
  engine::Camera* main = engine::Camera::main();
  ASSERT_TRUE(main);
  engine::Transform* eye = main->transform();
  Mesh("Odd", "teapot", eye->position() + eye->forward() * 6.0f, vec3(2), {0.9f, 0.6f, 0.3f, 1});
  testing_support::Step(1);
  engine::LogCapture log;
  const int width = engine::Screen::width, height = engine::Screen::height;
  engine::Screen::width = width / 2;
  GlRenderer::PreparedFrame frame = GlRenderer::Prepare();
  engine::Screen::width = width;
  std::string error;
  std::unique_ptr<GlRenderer> fresh = GlRenderer::Create(error);
  ASSERT_TRUE(fresh) << error;
  fresh->Render(std::move(frame));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "asks for mesh \"teapot\""), 1);
  const CapturedImage drawn = fresh->Capture();
  EXPECT_EQ(drawn.width, width);
  EXPECT_EQ(drawn.height, height);
  EXPECT_GT(fresh->stats().ui, 0);
}

TEST_F(RenderSceneTest, TransparentQuadsBlendBackToFrontAndMirroredSolidsShowTheirOutside) {
  OPEN_WINDOW_OR_SKIP(window);
  const Color background{0.1f, 0.2f, 0.3f, 1};
  engine::GameObject* cam = engine::GameObject::Create("Camera");
  auto* camera = cam->Add<engine::Camera>();
  camera->background = engine::CameraBackground::PlainColour;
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

  auto pixelAt = [&](vec3 world) {
    vec3 s = camera->WorldToScreen(world);
    return frame.At(static_cast<int>(s.x), frame.height - 1 - static_cast<int>(s.y));
  };
  Color wall = Shaded(green, {0, 0, -1});
  Color behind = Mix(Shaded(blue, {0, 0, -1}), 0.5f, wall);
  struct Case {
    const char* what;
    vec3 at;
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

// Solids of two meshes with pictures, tilings, mirroring and colours that change from one to the next,
// and half-clear quads over them: runs split wherever one of those differs, and the picture does not
// change.
TEST_F(RenderSceneTest, DrawingLikeItemsTogetherKeepsPicturesFacesAndBlending) {
  OPEN_WINDOW_OR_SKIP(window);
  engine::GameObject* cam = engine::GameObject::Create("Camera");
  auto* camera = cam->Add<engine::Camera>();
  camera->background = engine::CameraBackground::PlainColour;
  camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
  const char* pictures[] = {"", "checker", "stripes"};
  for (int i = 0; i < 24; ++i) {
    float x = -3.5f + (i % 6) * 1.4f, y = -2 + (i / 6) * 1.3f;
    vec3 scale(i % 5 == 0 ? -1.0f : 1.0f, 1, 1);
    Color color{0.3f + 0.03f * i, 0.9f - 0.02f * i, (i % 3) * 0.4f, 1};
    engine::GameObject* go = Mesh("Solid", i % 4 < 2 ? "cube" : "sphere", {x, y, 10 + (i % 2)}, scale, color);
    auto& m = go->Find<engine::MeshDrawer>()->material();
    if (*pictures[i % 3]) m.SetTexture("_BaseMap", pictures[i % 3]);
    if (i % 7 == 0) m.SetFloat("_Tiling", 2);
  }
  for (int i = 0; i < 6; ++i)
    Mesh("Glass", "quad", {-2.5f + i, 0.3f * i, 6 + 0.4f * (i % 3)}, {1.5f, 1.5f, 1}, {1, 0.2f * i, 0.5f, 0.5f});
  testing_support::Step(1);
  ExpectDrawingTogetherChangesNothing(window->renderer(), 1);
}

// Which materials blend: the draw list needs no GL, so this runs on any build with the renderer.
TEST_F(RenderSceneTest, MaterialsThatSayTransparentAreDrawnBlended) {
  struct Case {
    const char* what;
    std::function<void(engine::Material&)> set;
    bool blended;
  };
  const Case cases[] = {
      {"an opaque colour", [](engine::Material&) {}, false},
      {"the alpha renderer mode", [](engine::Material& m) { GameBehaviour::SetAlphaRendererMode(m); }, true},
      {"_Mode fade", [](engine::Material& m) { m.SetFloat("_Mode", 2); }, true},
      {"_Mode cut-out", [](engine::Material& m) { m.SetFloat("_Mode", 1); }, false},
      {"blend keyword", [](engine::Material& m) { m.EnableKeyword("_ALPHABLEND_ON"); }, true},
      {"transparent queue", [](engine::Material& m) { m.renderQueue = 3000; }, true},
      {"a transparent shader", [](engine::Material& m) { m.shader = "Unlit/Transparent"; }, true},
      {"a half-clear colour", [](engine::Material& m) { m.SetMainColor({1, 1, 1, 0.5f}); }, true},
  };
  engine::GameObject* cam = engine::GameObject::Create("Camera");
  auto* camera = cam->Add<engine::Camera>();
  std::vector<engine::GameObject*> objects;
  for (const Case& c : cases) {
    objects.push_back(Mesh(c.what, "cube", {0, 0, 5}, vec3(1), {0.5f, 0.5f, 0.5f, 1}));
    c.set(objects.back()->Find<engine::MeshDrawer>()->material());
  }
  engine::gl::DrawList list;
  list.Gather();
  list.SortFor(*camera);
  ASSERT_EQ(list.items.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    bool blended = std::find(list.transparent.begin(), list.transparent.end(), i) != list.transparent.end();
    EXPECT_EQ(blended, cases[i].blended) << cases[i].what;
  }
  EXPECT_EQ(list.opaque.size() + list.transparent.size(), std::size(cases));
}

// Material pictures: a textured cube's face shows its picture's cells, tinted and lit like the plain
// colour; the darker cells are that colour times the picture's grey. Changes of shade are counted along
// a row and a column across the face.
TEST_F(RenderSceneTest, MaterialTexturesShowTheirCellsTintedAndLit) {
  OPEN_WINDOW_OR_SKIP(window);
  using engine::gl::kTileCells;
  const float grey = engine::gl::kTileGrey / 255.0f;
  struct Case {
    const char* what;
    std::function<void(engine::Material&)> set;
    int across, down;  // shade changes along the face
    float darkest;     // the darkest cell: the colour times this
  };
  const Case cases[] = {
      {"plain", [](engine::Material&) {}, 0, 0, 1},
      {"checker in _BaseMap", [](engine::Material& m) { m.SetTexture("_BaseMap", "checker"); }, kTileCells - 1,
       kTileCells - 1, grey},
      {"stripes in _MainTex", [](engine::Material& m) { m.SetTexture("_MainTex", "stripes"); }, kTileCells - 1, 0,
       grey},
      {"an empty _BaseMap leaves _MainTex",
       [](engine::Material& m) {
         m.SetTexture("_BaseMap", "");
         m.SetTexture("_MainTex", "checker");
       },
       kTileCells - 1, kTileCells - 1, grey},
      {"checker tiled twice",
       [](engine::Material& m) {
         m.SetTexture("_BaseMap", "checker");
         m.SetFloat("_Tiling", 2);
       },
       2 * kTileCells - 1, 2 * kTileCells - 1, grey},
      {"an unusable tiling repeats once",
       [](engine::Material& m) {
         m.SetTexture("_BaseMap", "stripes");
         m.SetFloat("_Tiling", 0);
       },
       kTileCells - 1, 0, grey},
      {"an unknown name draws plain", [](engine::Material& m) { m.SetTexture("_BaseMap", "marble"); }, 0, 0, 1},
  };
  engine::GameObject* cam = engine::GameObject::Create("Camera");
  auto* camera = cam->Add<engine::Camera>();
  camera->background = engine::CameraBackground::PlainColour;
  camera->backgroundColor = {0, 0, 0, 1};
  const Color tint{0.9f, 0.6f, 0.3f, 1};
  const Color lit = Shaded(tint, {0, 0, -1});
  auto luma = [](const Color& c) { return c.r + c.g + c.b; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GameObject* cube = Mesh(c.what, "cube", {0, 0, 5}, vec3(2), tint);
    c.set(cube->Find<engine::MeshDrawer>()->material());
    testing_support::Step(1);
    for (int frame = 0; frame < 2; ++frame) window->renderer().Render();
    CapturedImage frame = window->renderer().Capture();
    ASSERT_FALSE(frame.empty());
    // The front face's corners on screen, 5% in from its edges (rows from the top).
    vec3 a = camera->WorldToScreen({-0.95f, -0.95f, 4}), b = camera->WorldToScreen({0.95f, 0.95f, 4});
    int x0 = static_cast<int>(a.x), x1 = static_cast<int>(b.x);
    int y0 = frame.height - 1 - static_cast<int>(b.y), y1 = frame.height - 1 - static_cast<int>(a.y);
    ASSERT_GT(x1 - x0, 100);
    // The row and column run through cell middles (a tenth in from the face's middle), not along edges.
    vec3 m = camera->WorldToScreen({-0.2f, -0.2f, 4});
    int mx = static_cast<int>(m.x), my = frame.height - 1 - static_cast<int>(m.y);
    std::vector<Color> row, column;
    for (int x = x0; x <= x1; ++x) row.push_back(frame.At(x, my));
    for (int y = y0; y <= y1; ++y) column.push_back(frame.At(mx, y));
    Color brightest = row[0], darkest = row[0];
    for (const auto* line : {&row, &column})
      for (const Color& p : *line) {
        if (luma(p) > luma(brightest)) brightest = p;
        if (luma(p) < luma(darkest)) darkest = p;
      }
    EXPECT_TRUE(Near(brightest, lit)) << Describe(brightest) << " expected " << Describe(lit);
    Color dark{lit.r * c.darkest, lit.g * c.darkest, lit.b * c.darkest, 1};
    EXPECT_TRUE(Near(darkest, dark, 3.5f / 255)) << Describe(darkest) << " expected " << Describe(dark);
    float middle = (luma(brightest) + luma(darkest)) / 2;
    auto changes = [&](const std::vector<Color>& line) {
      int n = 0;
      for (size_t i = 1; i < line.size(); ++i) n += (luma(line[i - 1]) > middle) != (luma(line[i]) > middle);
      return n;
    };
    EXPECT_EQ(changes(row), c.across);
    EXPECT_EQ(changes(column), c.down);
    cube->Activate(false);
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"marble\""), 1) << "an unknown texture is logged once";
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "_Tiling"), 1);
}

// A sky camera with a sky picture: "gradient" is the sky colour at the top, fading down to the paler
// haze; an unknown picture leaves the plain sky colour, logged once; a solid-colour camera ignores it.
TEST_F(RenderSceneTest, SkyPictureShowsBehindTheScene) {
  OPEN_WINDOW_OR_SKIP(window);
  const Color sky{0.2f, 0.3f, 0.7f, 1};
  const Color haze = engine::gl::GlRenderer::HazeOf(sky);
  const Color solid{0.5f, 0.1f, 0.1f, 1};
  const Color wall{0.1f, 0.8f, 0.2f, 1};
  struct Case {
    const char* what;
    std::string texture;
    engine::CameraBackground clears;
    Color top, bottom;
  };
  const Case cases[] = {
      {"gradient", "gradient", engine::CameraBackground::Sky, sky, haze},
      {"no picture", "", engine::CameraBackground::Sky, sky, sky},
      {"an unknown picture", "SkyMarble", engine::CameraBackground::Sky, sky, sky},
      {"a solid-colour camera", "gradient", engine::CameraBackground::PlainColour, solid, solid},
  };
  engine::GameObject* cam = engine::GameObject::Create("Camera");
  auto* camera = cam->Add<engine::Camera>();
  camera->backgroundColor = solid;
  // A wall across the middle stays in front of the sky.
  Mesh("Wall", "cube", {0, 0, 10}, {20, 1, 1}, wall);
  testing_support::Step(1);
  engine::SceneLook::skyColor = sky;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::SceneLook::skyboxTexture = c.texture;
    camera->background = c.clears;
    for (int frame = 0; frame < 2; ++frame) window->renderer().Render();
    CapturedImage frame = window->renderer().Capture();
    ASSERT_FALSE(frame.empty());
    const int x = frame.width / 2;
    Color top = frame.At(x, 0), bottom = frame.At(x, frame.height - 1), middle = frame.At(x, frame.height / 2);
    EXPECT_TRUE(Near(top, c.top, 4.0f / 255)) << "top " << Describe(top) << " expected " << Describe(c.top);
    EXPECT_TRUE(Near(bottom, c.bottom, 4.0f / 255)) << "bottom " << Describe(bottom) << " expected " << Describe(c.bottom);
    EXPECT_TRUE(IsShadeOf(middle, wall)) << "the wall in front: " << Describe(middle);
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "\"SkyMarble\""), 1);
  engine::SceneLook::Reset();
}

// ---- the interface ----

class RenderInterfaceTest : public testing_support::GameSceneTest {
 protected:
  // An interface object whose rectangle is `r` (canvas units, lower-left corner and size) inside its
  // parent's rectangle.
  static engine::GameObject* Ui(const char* name, engine::GameObject* parent, engine::Rect r) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    auto* rt = go->Add<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
    return go;
  }
  static engine::Image* Panel(const char* name, engine::GameObject* parent, engine::Rect r, Color c,
                              const char* sprite = "") {
    auto* image = Ui(name, parent, r)->Add<engine::Image>();
    image->color = c;
    image->sprite = sprite;
    return image;
  }
  static engine::GameObject* MakeCanvas(const char* name, int sortingOrder) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->Add<engine::Canvas>()->sortingOrder = sortingOrder;
    return go;
  }
};

TEST(SpriteTest, NamedPicturesHaveTheirShapes) {
  using engine::gl::BuildSprite;
  const int n = 64;
  auto alpha = [&](const engine::gl::SpriteImage& s, float u, float v) {  // u, v in 0..1 from the top-left
    int x = std::min(n - 1, static_cast<int>(u * n)), y = std::min(n - 1, static_cast<int>(v * n));
    return s.rgba[(static_cast<size_t>(y) * n + x) * 4 + 3];
  };
  struct Case {
    const char* name;
    bool centre, corner, top, bottom;  // opaque at the centre, the top-left corner, the top and bottom middles
  };
  const Case cases[] = {
      {"", true, true, true, true},         {"rounded", true, false, true, true}, {"circle", true, false, true, true},
      {"ring", false, false, true, true},   {"star", true, false, true, false},
      {"flag_7", true, true, true, true},   {"coin", true, false, true, true},
      {"checker", true, true, true, true},  {"stripes", true, true, true, true}, {"noise", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(engine::gl::IsKnownSprite(c.name));
    engine::gl::SpriteImage s = BuildSprite(c.name, n);
    ASSERT_EQ(s.rgba.size(), static_cast<size_t>(n) * n * 4);
    EXPECT_EQ(alpha(s, 0.5f, 0.5f) > 128, c.centre);
    EXPECT_EQ(alpha(s, 0.01f, 0.01f) > 128, c.corner);
    EXPECT_EQ(alpha(s, 0.5f, 0.07f) > 128, c.top);
    EXPECT_EQ(alpha(s, 0.5f, 0.97f) > 128, c.bottom);
  }
  // The gear has teeth round a hole.
  engine::gl::SpriteImage gear = BuildSprite("gear", n);
  EXPECT_LT(alpha(gear, 0.5f, 0.5f), 128);
  EXPECT_GT(alpha(gear, 0.5f, 0.07f), 128);
  // The gradient fades from the top down; a flag's stripes differ; unknown names are not sprites.
  engine::gl::SpriteImage g = BuildSprite("gradient", n);
  EXPECT_GT(alpha(g, 0.5f, 0.05f), 230);
  EXPECT_LT(alpha(g, 0.5f, 0.95f), 25);
  engine::gl::SpriteImage f = BuildSprite("flag_7", n);
  EXPECT_FALSE(std::equal(f.rgba.begin(), f.rgba.begin() + 3, f.rgba.end() - 4));
  EXPECT_NE(BuildSprite("flag_coral", n).rgba, BuildSprite("flag_mint", n).rgba) << "flags named by word differ";
  for (const char* name : {"flag_", "flag_a-b", "sparkle"}) EXPECT_FALSE(engine::gl::IsKnownSprite(name)) << name;
}

TEST_F(RenderInterfaceTest, CanvasesDrawOverTheSceneInOrderWithMasksFillsTextAndGroups) {
  OPEN_WINDOW_OR_SKIP(window);
  const Color background{0.1f, 0.1f, 0.1f, 1};
  auto* camera = engine::GameObject::Create("Camera")->Add<engine::Camera>();
  camera->background = engine::CameraBackground::PlainColour;
  camera->backgroundColor = background;
  const Color red{0.9f, 0.1f, 0.1f, 1}, blue{0.1f, 0.2f, 0.9f, 1}, green{0.1f, 0.8f, 0.2f, 1},
      yellow{1, 0.9f, 0.1f, 1}, white{1, 1, 1, 1}, violet{0.6f, 0.2f, 0.8f, 1};
  // Made first, drawn last: the higher sorting order covers the other canvas.
  engine::GameObject* top = MakeCanvas("Top", 5);
  engine::GameObject* base = MakeCanvas("Base", 0);
  Panel("Red", base, {100, 200, 400, 300}, red);
  Panel("Blue", top, {300, 200, 400, 300}, blue);
  // The mask's child reaches far past it on every side; only the mask's rectangle shows it.
  engine::GameObject* mask = Ui("Mask", base, {100, 800, 300, 200});
  mask->Add<engine::RectClip>();
  Panel("Clipped", mask, {-100, -100, 500, 400}, green);
  // Text in its own rectangle.
  auto* label = Ui("Label", base, {600, 1300, 400, 300})->Add<engine::Text>();
  label->text = "HELLO";
  label->fontSize = 120;
  label->color = yellow;
  // A half horizontal fill, a circle, and a panel under a half-clear group.
  engine::Image* fill = Panel("Fill", base, {100, 1500, 400, 200}, white);
  fill->type = engine::ImageType::Filled;
  fill->fillAmount = 0.5f;
  Panel("Circle", base, {750, 200, 300, 300}, violet, "circle");
  engine::GameObject* group = Ui("Group", base, {600, 700, 300, 300});
  group->Add<engine::PanelGroup>()->alpha = 0.5f;
  Panel("Faded", group, {0, 0, 300, 300}, white);
  testing_support::Step(1);
  window->renderer().Render();
  CapturedImage frame = window->renderer().Capture();
  ASSERT_FALSE(frame.empty());
  std::string error;
  ASSERT_TRUE(engine::gl::WritePng((OutputDir() / "interface.png").string(), frame, error)) << error;

  const float k = top->Find<engine::Canvas>()->scaleFactor();
  ASSERT_GT(k, 0);
  // The share of pixels in a canvas-unit rectangle (shrunk by 2 pixels on each side) matching `c`.
  auto share = [&](engine::Rect r, const Color& c) {
    int x0 = static_cast<int>(r.x * k) + 2, x1 = static_cast<int>(r.xMax() * k) - 2;
    int y0 = frame.height - static_cast<int>(r.yMax() * k) + 2, y1 = frame.height - static_cast<int>(r.y * k) - 2;
    int n = Count(frame, x0, y0, x1, y1, [&](const Color& p) { return Near(p, c, 4.0f / 255); });
    return static_cast<float>(n) / static_cast<float>(std::max(1, (x1 - x0) * (y1 - y0)));
  };
  struct Case {
    const char* what;
    engine::Rect where;  // canvas units
    Color colour;
    float atLeast, atMost;
  };
  const Case cases[] = {
      {"red panel where nothing covers it", {100, 200, 200, 300}, red, 1, 1},
      {"the higher canvas covers the lower", {300, 200, 200, 300}, blue, 1, 1},
      {"blue panel beyond the red one", {500, 200, 200, 300}, blue, 1, 1},
      {"no red outside its rectangle", {0, 0, 100, 700}, red, 0, 0},
      {"masked child inside the mask", {100, 800, 300, 200}, green, 1, 1},
      {"masked child clipped below the mask", {0, 700, 500, 100}, green, 0, 0},
      {"masked child clipped right of the mask", {400, 700, 100, 400}, green, 0, 0},
      {"text pixels inside the label", {600, 1300, 400, 300}, yellow, 0.02f, 0.7f},
      {"no text pixels around the label", {500, 1200, 600, 100}, yellow, 0, 0},
      {"filled half", {100, 1500, 200, 200}, white, 1, 1},
      {"empty half", {300, 1500, 200, 200}, background, 1, 1},
      {"circle centre", {850, 300, 100, 100}, violet, 1, 1},
      {"circle corner", {750, 200, 30, 30}, background, 1, 1},
      {"panel under a half-clear group", {600, 700, 300, 300}, Mix(white, 0.5f, background), 1, 1},
  };
  for (const Case& c : cases) {
    float got = share(c.where, c.colour);
    EXPECT_GE(got, c.atLeast - 0.01f) << c.what;
    EXPECT_LE(got, c.atMost + 0.01f) << c.what;
  }
  const auto& stats = window->renderer().stats();
  EXPECT_EQ(stats.ui, 7);
  EXPECT_EQ(stats.overlays, 0);

  // Turning the base canvas off leaves its place to the scene; its panel's object off hides it alone.
  base->Find<engine::Canvas>()->SetEnabled(false);
  window->renderer().Render();
  frame = window->renderer().Capture();
  EXPECT_EQ(share({100, 200, 200, 300}, background), 1);
  EXPECT_EQ(share({300, 200, 200, 300}, blue), 1);
}

TEST_F(RenderInterfaceTest, SlicedRoundedImagesKeepTheirCornersWhateverTheRectangle) {
  OPEN_WINDOW_OR_SKIP(window);
  const Color background{0.1f, 0.1f, 0.1f, 1}, colour{0.9f, 0.7f, 0.2f, 1};
  auto* camera = engine::GameObject::Create("Camera")->Add<engine::Camera>();
  camera->background = engine::CameraBackground::PlainColour;
  camera->backgroundColor = background;
  engine::GameObject* canvas = MakeCanvas("Canvas", 0);
  const float k = canvas->Find<engine::Canvas>()->scaleFactor();
  ASSERT_GT(k, 0);
  // The picture's corner radius and border, in its pixels.
  const float border = static_cast<float>(engine::gl::SpriteBorder("rounded"));
  const float radius = engine::gl::kSpriteSize * 0.35f * 0.5f;
  ASSERT_GE(border, radius);
  ASSERT_LT(border, radius + 1);

  struct Case {
    const char* what;
    float width, height;  // canvas units, the lower-left corner at (100, 100)
    float multiplier;
    float drawnAs;  // the multiplier it is drawn with
    bool fillCenter;
  };
  const Case cases[] = {
      {"square", 240, 240, 0.5f, 0.5f, true},
      {"wide", 800, 240, 0.5f, 0.5f, true},
      {"tall", 240, 1200, 0.5f, 0.5f, true},
      {"square, multiplier 1", 240, 240, 1, 1, true},
      {"wide, multiplier 1", 800, 240, 1, 1, true},
      {"a frame without its centre", 800, 240, 0.5f, 0.5f, false},
      {"smaller than two borders", 60, 40, 0.5f, 0.5f, true},
      {"a bad multiplier draws as 1", 800, 240, 0, 1, true},
  };
  engine::Image* image = Panel("Box", canvas, {100, 100, 240, 240}, colour, "rounded");
  image->type = engine::ImageType::Sliced;
  auto* rt = image->gameObject()->Find<engine::RectTransform>();
  // How much of the colour a pixel shows (0 background, 1 colour), from its red.
  auto coverage = [&](const Color& p) { return std::clamp((p.r - background.r) / (colour.r - background.r), 0.0f, 1.0f); };
  std::map<float, float> squareCorner;  // by the multiplier drawn
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt->sizeDelta = {c.width, c.height};
    image->pixelsPerUnitMultiplier = c.multiplier;
    image->fillCenter = c.fillCenter;
    testing_support::Step(1);
    window->renderer().Render();
    CapturedImage frame = window->renderer().Capture();
    ASSERT_FALSE(frame.empty());
    if (c.what == std::string("wide")) {
      std::string error;
      ASSERT_TRUE(engine::gl::WritePng((OutputDir() / "sliced.png").string(), frame, error)) << error;
    }
    // The rectangle in pixels, rows from the top.
    const int x0 = static_cast<int>(std::lround(100 * k)), x1 = static_cast<int>(std::lround((100 + c.width) * k));
    const int y1 = frame.height - x0, y0 = frame.height - static_cast<int>(std::lround((100 + c.height) * k));
    // The border drawn, shrunk by one factor on a rectangle too small for two.
    float b = border / c.drawnAs;
    b *= std::min({1.0f, c.width / (2 * b), c.height / (2 * b)});
    const float bPixels = b * k, rPixels = bPixels * radius / border;
    // The clear area in each corner: the square of the radius less the quarter circle.
    const float expected = rPixels * rPixels * (1 - 3.14159265f / 4);
    // Each corner's cell: the curve, and beyond it the edges (or, without a centre, nothing) begin.
    const int box = std::min(static_cast<int>(std::ceil(bPixels)), static_cast<int>(std::min(c.width, c.height) * 0.5f * k));
    const std::array<std::array<int, 2>, 4> corners = {{{x0, y0}, {x1 - box, y0}, {x0, y1 - box}, {x1 - box, y1 - box}}};
    float first = -1;
    for (const auto& [cx, cy] : corners) {
      float clear = 0;
      for (int y = cy; y < cy + box; ++y)
        for (int x = cx; x < cx + box; ++x) clear += 1 - coverage(frame.At(x, y));
      EXPECT_NEAR(clear, expected, expected * 0.2f + 3) << "corner at " << cx << ", " << cy;
      if (first < 0) first = clear;
      EXPECT_NEAR(clear, first, 3) << "corners alike";
    }
    // Full-sized boxes of one multiplier have the first square's corners.
    if (c.width >= 240 && c.height >= 240) {
      auto [same, isNew] = squareCorner.emplace(c.drawnAs, first);
      if (!isNew) {
        EXPECT_NEAR(first, same->second, 3) << "the same corners as the square's";
      }
    }
    // The centre, inside the borders, and the middle of each edge, just inside it.
    const int in = static_cast<int>(std::ceil(bPixels)) + 2;
    const int centreShown = Count(frame, x0 + in, y0 + in, x1 - in, y1 - in, [&](const Color& p) { return coverage(p) > 0.98f; });
    const int centreArea = std::max(0, x1 - x0 - 2 * in) * std::max(0, y1 - y0 - 2 * in);
    EXPECT_EQ(centreShown, c.fillCenter ? centreArea : 0);
    const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    // (A box shrunk to a pill has no straight sides to look at.)
    const bool sides = y1 - y0 > 2 * in, ends = x1 - x0 > 2 * in;
    for (const auto& [ex, ey, has] : std::array<std::tuple<int, int, bool>, 4>{
             {{mx, y0 + 1, ends}, {mx, y1 - 2, ends}, {x0 + 1, my, sides}, {x1 - 2, my, sides}}})
      if (has) {
        EXPECT_GT(coverage(frame.At(ex, ey)), 0.98f) << "edge at " << ex << ", " << ey;
      }
    // Nothing outside the rectangle.
    const int outside = Count(frame, 0, 0, frame.width, frame.height, [&](const Color& p) { return coverage(p) > 0.02f; }) -
                        Count(frame, x0, y0, x1, y1, [&](const Color& p) { return coverage(p) > 0.02f; });
    EXPECT_EQ(outside, 0);
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "pixelsPerUnitMultiplier"), 1);

  // A picture without a border draws sliced exactly as it draws simple.
  rt->sizeDelta = {800, 240};
  image->pixelsPerUnitMultiplier = 0.5f;
  image->fillCenter = false;
  for (const char* sprite : {"star", "white"}) {
    SCOPED_TRACE(sprite);
    image->sprite = sprite;
    std::array<CapturedImage, 2> frames;
    for (engine::ImageType type : {engine::ImageType::Simple, engine::ImageType::Sliced}) {
      image->type = type;
      window->renderer().Render();
      frames[type == engine::ImageType::Sliced] = window->renderer().Capture();
    }
    ASSERT_FALSE(frames[0].empty());
    EXPECT_EQ(frames[0].rgba, frames[1].rgba);
    EXPECT_GT(Count(frames[1], 0, 0, frames[1].width, frames[1].height, [&](const Color& p) { return coverage(p) > 0.98f; }), 0);
  }
}

TEST_F(RenderInterfaceTest, FullCanvasPanelAndWorldGraphicsFacingTheCameraBehindWalls) {
  OPEN_WINDOW_OR_SKIP(window);
  engine::SceneLook::Reset();
  auto* camera = engine::GameObject::Create("Camera")->Add<engine::Camera>();  // clears to the sky
  // Two tags 5 units ahead, one of them behind a wall; and a label in the world.
  const Color tagColour{0.95f, 0.3f, 0.6f, 1}, wall{0.2f, 0.7f, 0.3f, 1};
  auto tag = [&](const char* name, vec3 at) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->transform()->SetPosition(at);
    go->Add<engine::Image>()->color = tagColour;
    return go;
  };
  tag("Seen", {-0.8f, 0, 5});
  tag("Hidden", {0.8f, 0, 5});
  engine::GameObject* block = engine::GameObject::Create("Wall");
  block->transform()->SetPosition({1, 0, 3});
  block->transform()->SetLocalScale({2, 2, 2});
  auto* r = block->Add<engine::MeshDrawer>();
  r->mesh = "cube";
  r->material().SetMainColor(wall);
  engine::GameObject* label = engine::GameObject::Create("WorldLabel");
  label->transform()->SetPosition({-0.8f, 1.2f, 5});
  auto* text = label->Add<engine::Text>();
  text->text = "+3";
  text->fontSize = 80;
  text->color = Color{1, 1, 0, 1};
  testing_support::Step(1);
  window->renderer().Render();
  CapturedImage frame = window->renderer().Capture();
  ASSERT_FALSE(frame.empty());
  std::string error;
  auto at = [&](vec3 world) {
    vec3 s = camera->WorldToScreen(world);
    return frame.At(static_cast<int>(s.x), frame.height - 1 - static_cast<int>(s.y));
  };
  EXPECT_TRUE(Near(at({-0.8f, 0, 5}), tagColour)) << Describe(at({-0.8f, 0, 5}));
  EXPECT_TRUE(IsShadeOf(at({0.8f, 0, 5}), wall)) << "the wall hides the tag behind it: " << Describe(at({0.8f, 0, 5}));
  // The tag is a square of one world unit: just past its edge the sky shows.
  EXPECT_TRUE(Near(at({-0.8f, 0.6f, 5}), engine::SceneLook::skyColor)) << Describe(at({-0.8f, 0.6f, 5}));
  EXPECT_TRUE(Near(at({-0.8f, 0.45f, 5}), tagColour)) << Describe(at({-0.8f, 0.45f, 5}));
  vec3 textAt = camera->WorldToScreen({-0.8f, 1.2f, 5});
  int tx = static_cast<int>(textAt.x), ty = frame.height - 1 - static_cast<int>(textAt.y);
  EXPECT_GT(Count(frame, tx - 40, ty - 40, tx + 40, ty + 40, [](const Color& c) { return Near(c, {1, 1, 0, 1}); }), 20);
  EXPECT_EQ(window->renderer().stats().worldUi, 3);

  // A sky of the scene's settings, and a panel with no rectangle of its own covering the whole canvas.
  engine::SceneLook::skyColor = {0.3f, 0.1f, 0.5f, 1};
  engine::GameObject* canvas = MakeCanvas("Fade", 100);
  engine::GameObject* panel = engine::GameObject::Create("Panel");
  panel->transform()->SetParent(canvas->transform(), false);
  panel->Add<engine::Image>()->color = Color{0, 0, 0, 0.5f};
  window->renderer().Render();
  frame = window->renderer().Capture();
  ASSERT_TRUE(engine::gl::WritePng((OutputDir() / "world.png").string(), frame, error)) << error;
  const Color half = Mix(Color{0, 0, 0, 1}, 0.5f, engine::SceneLook::skyColor);
  EXPECT_EQ(Count(frame, 0, 0, frame.width, 40, [&](const Color& c) { return Near(c, half); }), frame.width * 40);
  EXPECT_EQ(window->renderer().stats().overlays, 1);
  engine::SceneLook::Reset();
}

TEST_F(RenderInterfaceTest, EnvironmentSkyReachesTheMainCameraAndTheSky) {
  OPEN_WINDOW_OR_SKIP(window);
  engine::GameObject* go = engine::GameObject::Create("Main");
  go->tag = "MainCamera";
  auto* camera = go->Add<engine::Camera>();
  struct Case {
    const char* what;
    Color sky;
    std::string texture;
    engine::CameraBackground clears;
  };
  const Case cases[] = {
      {"no sky texture: a solid colour", {0.8f, 0.4f, 0.2f, 1}, "", engine::CameraBackground::PlainColour},
      {"a sky texture: the sky, in the environment's colour", {0.2f, 0.6f, 0.3f, 1}, "SkyDunes",
       engine::CameraBackground::Sky},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ApplyEnvironmentSky(c.sky, c.texture);
    EXPECT_EQ(camera->background, c.clears);
    EXPECT_EQ(engine::SceneLook::skyboxTexture, c.texture);
    window->renderer().Render();
    CapturedImage frame = window->renderer().Capture();
    ASSERT_FALSE(frame.empty());
    EXPECT_TRUE(Near(frame.At(frame.width / 2, frame.height / 2), c.sky)) << Describe(frame.At(frame.width / 2, frame.height / 2));
  }
  engine::SceneLook::Reset();
}

// ---- the window's events ----

// An offscreen window opened on a thread of its own gives Screen the asked size at once and is handed
// over drawing on this thread, once.
TEST(WindowTest, AWindowOpenedOnAThreadOfItsOwnIsHandedOverDrawing) {
  {
    OPEN_WINDOW_OR_SKIP(probe);
  }
  engine::WindowOptions o;
  o.offscreen = true;
  o.width = 320;
  o.height = 200;
  {
    engine::WindowOpening opening(o);
    EXPECT_EQ(engine::Screen::width, 320);
    EXPECT_EQ(engine::Screen::height, 200);
    opening.WaitForContext();
    EXPECT_FALSE(opening.failed());
    std::string error;
    std::unique_ptr<engine::Window> window = opening.Take(error);
    ASSERT_TRUE(window) << error;
    window->renderer().Render();
    CapturedImage frame = window->renderer().Capture();
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.height, 200);
    EXPECT_FALSE(opening.Take(error)) << "handed over once";
    EXPECT_FALSE(error.empty());
  }
  engine::Screen::width = engine::Screen::kDefaultWidth;
  engine::Screen::height = engine::Screen::kDefaultHeight;
}

TEST(WindowTest, PumpTurnsSdlEventsIntoInputAndScreenSizes) {
  engine::Input::Reset();
  OPEN_WINDOW_OR_SKIP(window);
  using engine::Input;
  using engine::Key;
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
       [&] { return Input::PointerPressed(0) && Input::PointerPosition() == vec3(10, H - 1 - 20, 0); }},
      {"release", {mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 40)},
       [&] { return Input::PointerReleased(0) && !Input::PointerHeld(0); }},
      {"right button", {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1)},
       [&] { return Input::PointerPressed(1) && !Input::PointerPressed(0); }},
      {"a touch's mouse echo is not a second press",
       {mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID)},
       [&] { return !Input::PointerPressed(0); }},
      {"Escape is the back key", {key(SDL_KEYDOWN, SDLK_ESCAPE)}, [&] { return Input::BackPressed(); }},
      {"the device's back key", {key(SDL_KEYDOWN, SDLK_AC_BACK)},
       [&] { return Input::KeyPressed(Key::Back) && Input::BackPressed(); }},
      {"letters and repeats", {key(SDL_KEYDOWN, SDLK_t), key(SDL_KEYDOWN, SDLK_t, 1)},
       [&] { return Input::KeyPressed(Key::T); }},
      {"held after a repeat-only frame", {key(SDL_KEYDOWN, SDLK_t, 1)},
       [&] { return Input::KeyHeld(Key::T) && !Input::KeyPressed(Key::T); }},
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
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::TouchAt(0).fingerId, 0);
  EXPECT_TRUE(Input::PointerPressed(0));
  EXPECT_EQ(Input::PointerPosition(), vec3(engine::Screen::width * 0.5f, H * 0.75f, 0));
  SDL_Event up = down;
  up.type = SDL_FINGERUP;
  send(up);
  frame();
  EXPECT_TRUE(Input::PointerReleased(0));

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
  // Shown: how the written frame looks on average (0 to 255): the scene fades in from black, so a
  // run that drew its first frame and not its last would show black; -1 not checked.
  struct Case {
    const char* what;
    std::string env, file;
    int exitCode;
    std::string says;
    bool needsMesa;
    int frames = 30;
    float shownAtLeast = -1, shownAtMost = -1;
  };
  const Case cases[] = {
      {"a headless run writes its last frame, the scene faded in", "", (dir / "headless.png").string(), 0,
       "vesko: 30 frames", false, 30, 60, 255},
      {"with no frames, the scene as loaded, under the black of its fade", "", (dir / "loaded.png").string(), 0,
       "vesko: 0 frames", false, 0, 0, 3},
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
    RunResult r = RunBinary(c.env + VESKO_BINARY + std::string(" --headless --frames ") + std::to_string(c.frames) +
                            " --data-dir " + data.string() + (c.file.empty() ? "" : " --screenshot " + c.file));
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
    if (written && c.shownAtLeast >= 0) {
      unsigned char* pixels = stbi_load(c.file.c_str(), &w, &h, &channels, 3);
      ASSERT_TRUE(pixels);
      double sum = 0;
      for (int i = 0; i < w * h * 3; ++i) sum += pixels[i];
      stbi_image_free(pixels);
      const double shown = sum / (w * h * 3);
      EXPECT_GE(shown, c.shownAtLeast);
      EXPECT_LE(shown, c.shownAtMost);
    }
  }
  fs::remove_all(data);
}

}  // namespace

#else

TEST(RenderTest, NeedsTheRendererBuild) { GTEST_SKIP() << "built with VESKO_RENDER=OFF: no window, nothing drawn"; }

#endif
