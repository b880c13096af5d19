#pragma once
// The game's window: an SDL window with an OpenGL 3.3 core context, the renderer drawing into it, and
// the event pump that turns SDL's mouse, touch, key, resize and quit events into Input events and
// Screen sizes.
//
// Mouse: the left button is the primary pointer (button 0), right 1, middle 2. Touch: every finger is a
// touch; Input makes the first one the primary pointer. Pointer and touch positions are pixels of the
// drawn frame with the origin at the bottom-left corner. Escape and the device's back key arrive as
// Key::Escape and Key::Back.
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/input/input.h"
#include "engine/render/gl/gl_renderer.h"

namespace engine {

struct WindowOptions {
  std::string title = "Vesko";
  int width = Screen::kDefaultWidth;
  int height = Screen::kDefaultHeight;
  // Through SDL's offscreen video driver: a real GL context with no display, nothing shown, no input.
  bool offscreen = false;
};

class Window : public InputSource {
 public:
  // Opens the window, makes its GL context current, builds the renderer and sets Screen to the size of
  // what is drawn. nullptr, with a one-line reason in `error`, when SDL, the window, the context or the
  // renderer cannot be had.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window() override;

  gl::GlRenderer& renderer() { return *renderer_; }
  bool offscreen() const { return offscreen_; }
  // The SDL_Window, for platform code and tests.
  void* nativeHandle() const { return window_; }

  // The user closed the window (or the system asked the game to quit).
  bool quitRequested() const { return quit_; }

  // Shows the renderer's last frame and swaps buffers, following Application::vsyncInterval.
  void Present();

  // Drains SDL's event queue into Input (Input calls this at the start of each input frame).
  void Pump() override;

 private:
  Window() = default;
  bool StartDriver(const WindowOptions& options, std::string& error);
  void UpdateScreenSize();
  vec3 ToScreen(float windowX, float windowY) const;
  int FingerSlot(long long sdlFinger, bool create);

  void* window_ = nullptr;   // SDL_Window
  void* context_ = nullptr;  // SDL_GLContext
  std::unique_ptr<gl::GlRenderer> renderer_;
  bool offscreen_ = false;
  bool videoStarted_ = true;  // SDL's video subsystem is ours to give back
  bool quit_ = false;
  int swapInterval_ = -1;
  int drawableWidth_ = 0, drawableHeight_ = 0;
  int windowWidth_ = 0, windowHeight_ = 0;
  std::unordered_map<long long, int> fingers_;  // SDL finger id to the small id Input sees
  int nextFinger_ = 0;
};

}  // namespace engine
