#pragma once
// Draws the scene with OpenGL 3.3 core: every enabled camera by depth (sky, sky picture or solid clear),
// the mesh and skinned mesh renderers with a simple lit shader (material colour times its picture),
// transparent materials back to front, sprites and playing particles as flat billboards, interface
// graphics outside any canvas as camera-facing quads and text in the world, and then the canvases over the scene (images with procedural sprites and fills,
// text from the font atlas, masks as scissor rectangles). What to draw is gathered by a DrawList, which
// needs no GL.
//
// Frames are drawn into the renderer's own framebuffer of Screen::width x Screen::height, so the last
// frame can be read back at any time (after the window showed it too); Present copies it to the
// window's framebuffer.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/gl/draw_list.h"
#include "engine/render/gl/screen_capture.h"
#include "engine/render/gl/sprites.h"

namespace engine {
class Camera;
}

namespace engine::gl {

// The one fixed light: a colour's shade is colour * (kAmbient + kDiffuse * max(0, n . ToLight())).
// Overlays, sprites and particles are unlit.
struct Lighting {
  static constexpr float kAmbient = 0.55f;
  static constexpr float kDiffuse = 0.45f;
  static vec3 ToLight();  // unit vector towards the light: high, behind the usual camera, a little right
};

class GlRenderer {
 public:
  // Needs a current OpenGL 3.3 core context. nullptr, with a one-line reason in `error`, when the
  // plain and interface shaders or the framebuffer cannot be made; the picture and sky shaders are
  // built when first drawn (one that fails then is logged once and its items are left out).
  static std::unique_ptr<GlRenderer> Create(std::string& error);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Fills the frame's "drawing" step with Render (again after a launch emptied it); the step goes quiet
  // once this renderer is gone.
  void DrawEveryFrame();

  // Draws the current scene.
  void Render();

  // The part of a frame that needs no GL: the scene gathered and the pictures its interface and its
  // items show, made where no renderer exists yet (while its window opens on another thread).
  struct PreparedFrame {
    DrawList list;
    int width = 0, height = 0;            // the Screen it was gathered for
    std::vector<SpriteImage> sprites;     // by sprite index; size 0 where not made
    std::vector<SpriteImage> materials;   // by texture index, the same
    // Room for the frame's capture, its pages already touched: reading back into fresh memory waits on
    // a page fault every 4 KiB.
    std::vector<uint8_t> captureRoom;
  };
  static PreparedFrame Prepare();
  // Draws `frame`, made by Prepare since the scene last changed: the same picture as Render. The scene
  // is gathered afresh when the frame was for another screen size or this renderer has drawn before.
  void Render(PreparedFrame frame);
  // Copies the last frame to the bound window's framebuffer of `width` x `height` pixels.
  void Present(int width, int height);
  // The last frame drawn; empty before the first.
  CapturedImage Capture() const;

  // What `camera` clears to: its background colour, or SceneLook::skyColor for a sky.
  static Color ClearColor(const Camera& camera);
  // A sky camera with SceneLook::skyboxTexture naming a picture shows it over the whole screen
  // behind everything (fixed, it does not turn with the camera), tinted with the sky colour; where the
  // picture is clear it shows this paler haze of the sky colour.
  static constexpr float kSkyHaze = 0.35f;  // how far the haze goes towards white
  static Color HazeOf(const Color& sky);
  // The draw list of the last frame.
  const DrawList& drawList() const { return list_; }

  struct Stats {
    int frames = 0;       // frames drawn so far
    int cameras = 0;      // in the last frame
    int opaque = 0;       // items drawn in the last frame, per camera summed
    int transparent = 0;  // sprites and particles included
    int meshDraws = 0;    // draw calls for those items: runs of like items are drawn together
    int ui = 0;           // canvas graphics drawn
    int worldUi = 0;      // graphics drawn in the world, per camera summed
    int uiBatches = 0;    // interface draw calls
    int overlays = 0;     // canvas images covering the whole window (the scene fade)
  };
  const Stats& stats() const { return stats_; }

  // Consecutive items in drawing order that share their mesh, picture, light and faces are drawn with
  // one call, at most `most` of them (at least 1; 1 draws each item on its own, as a check that
  // drawing together changes nothing in the picture).
  void SetInstancesPerDraw(int most);
  // Waits for the driver to finish each frame before Render returns. For frames nobody presents (an
  // offscreen window): presenting is what holds the driver back, and without it the software driver
  // queues frames, and their memory, without bound.
  void FinishEachFrame(bool on);

 private:
  GlRenderer() = default;
  bool Init(std::string& error);
  void EnsureTarget(int width, int height);
  // Render's drawing, of list_ as gathered.
  void DrawGathered();
  void WarmUp();
  void DrawCamera(const Camera& camera);
  void DrawSky(int texture);
  void DrawCanvases();
  void UploadUi();
  void BindUiTexture(int texture);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  DrawList list_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  Stats stats_;
};

}  // namespace engine::gl
