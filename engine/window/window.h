#pragma once
// The game's window: an SDL window with an OpenGL 3.3 core context, the renderer drawing into it, and
// the event pump that turns SDL's mouse, touch, key, resize and quit events into Input events and
// Screen sizes.
//
// Mouse: the left button is the primary pointer (button 0), right 1, middle 2. Touch: every finger is a
// touch; Input makes the first one the primary pointer. Pointer and touch positions are pixels of the
// drawn frame with the origin at the bottom-left corner. Escape and the device's back key arrive as
// Key::Escape and Key::Back.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
  // Leaves `window` open for the process's exit to give back, which it does faster than closing the
  // context and the window one by one: only for a process that ends right after.
  static void LeaveToExit(std::unique_ptr<Window> window);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  gl::GlRenderer& renderer() { return *renderer_; }
  bool offscreen() const { return offscreen_; }
  // The SDL_Window, for platform code and tests.
  void* nativeHandle() const { return window_; }

  // The user closed the window (or the system asked the game to quit).
  bool quitRequested() const { return quit_; }

  // Shows the renderer's last frame and swaps buffers, waiting for `swapInterval` display refreshes (0:
  // no vertical sync; offscreen windows never wait).
  void Present(int swapInterval);

  // Drains SDL's event queue into Input (Input calls this at the start of each input frame).
  void Pump() override;

 private:
  friend class WindowOpening;
  Window() = default;
  // The steps of Open. Begin (hints, SDL's video, the context's attributes) and Finish (the screen size,
  // input) run on the thread that owns the window; the window, its context and the renderer may be made
  // on another.
  static std::unique_ptr<Window> Begin(const WindowOptions& options, std::string& error);
  bool MakeSurface(const WindowOptions& options, std::string& error);
  bool MakeRenderer(std::string& error);
  void Finish();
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

// An offscreen window opened on a thread of its own while the caller goes on with work that needs no
// GL (loading the scene, running frames that draw nothing). SDL's video starts on the calling thread;
// the window, its context and the renderer (with its warm-up) are made on the other. Screen has the
// asked size at once, as an offscreen window draws exactly that; Take waits and hands the window over
// with its context current on the caller's thread. Real windows open with Window::Open: their size
// and events belong to the thread that pumps them.
class WindowOpening {
 public:
  explicit WindowOpening(const WindowOptions& options);
  // Waits for the other thread; a window never taken closes here.
  ~WindowOpening();
  WindowOpening(const WindowOpening&) = delete;
  WindowOpening& operator=(const WindowOpening&) = delete;

  // The opening has ended and failed (so a caller can stop early); never waits.
  bool failed() const { return failed_; }
  // Waits until the driver is loaded and the context made (or the opening failed), so that work begun
  // after overlaps only the renderer's set-up: begun earlier, it slowed the driver's loading by more
  // than it saved in paired runs.
  void WaitForContext();
  // Waits for the window; nullptr, with the reason Window::Open would give in `error`, when it could not
  // be opened. Once only.
  std::unique_ptr<Window> Take(std::string& error);

 private:
  void Join();
  std::unique_ptr<Window> window_;
  std::string error_;
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable contextMade_;
  bool pastContext_ = false;  // under mutex_
  std::thread thread_;
  bool taken_ = false;
};

}  // namespace engine
