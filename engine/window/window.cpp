#include "engine/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <system_error>


#include "engine/core/application.h"
#include "engine/core/large_pages.h"
#include "engine/core/world.h"
#include "engine/render/gl/driver_allocations.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"

namespace engine {

namespace {

SDL_Window* Sdl(void* w) { return static_cast<SDL_Window*>(w); }


std::string SdlError() {
  std::string e = SDL_GetError();
  std::replace(e.begin(), e.end(), '\n', ' ');
  return e.empty() ? std::string("no reason given") : e;
}

Key ToKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
  switch (k) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_ESCAPE: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_AC_BACK: return Key::Back;
    default: return Key::None;
  }
}

// Whether SDL delivers typed text (on a phone: whether the on-screen keyboard is up): -1 not set yet.
int g_textInput = -1;

// Text input runs only while an input field has the keyboard, so a phone shows its keyboard then.
void FollowTextFocus() {
  GameObject* selected = EventSystem::Selected();
  auto* field = selected ? selected->Find<InputField>() : nullptr;
  int want = field && field->isFocused() ? 1 : 0;
  if (want == g_textInput) return;
  if (want)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
  g_textInput = want;
}

int ToButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  std::unique_ptr<Window> w = Begin(options, error);
  if (!w || !w->MakeSurface(options, error)) return nullptr;  // the destructor gives back what was had
  w->UpdateScreenSize();
  if (!w->MakeRenderer(error)) return nullptr;
  w->Finish();
  return w;
}

std::unique_ptr<Window> Window::Begin(const WindowOptions& options, std::string& error) {
  // The offscreen driver wins over whatever the environment names; a real window follows the
  // environment's choice.
  if (options.offscreen)
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  else
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  // The game handles its own stop signals; touches and mouse stay apart (Input makes the first finger
  // the primary pointer itself); the back key reaches the game.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  std::unique_ptr<Window> w(new Window());
  w->offscreen_ = options.offscreen;
  gl::DriverAllocations driver;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    w->videoStarted_ = false;
    error = "cannot start SDL video: " + SdlError();
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the renderer draws into its own framebuffer with depth
  return w;
}

bool Window::MakeSurface(const WindowOptions& options, std::string& error) {
  gl::DriverAllocations driver;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.offscreen) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, options.width), std::max(1, options.height), flags);
  if (!window_) {
    error = "cannot open the game window: " + SdlError();
    return false;
  }
  context_ = SDL_GL_CreateContext(Sdl(window_));
  if (!context_) {
    error = "cannot make an OpenGL 3.3 core context: " + SdlError();
    return false;
  }
  SDL_GL_MakeCurrent(Sdl(window_), static_cast<SDL_GLContext>(context_));
  return true;
}

bool Window::MakeRenderer(std::string& error) {
  renderer_ = gl::GlRenderer::Create(error);
  if (!renderer_) return false;
  renderer_->FinishEachFrame(offscreen_);
  return true;
}

void Window::Finish() {
  if (!offscreen_) Input::AddSource(this);
}

WindowOpening::WindowOpening(const WindowOptions& options) {
  Screen::width = std::max(1, options.width);
  Screen::height = std::max(1, options.height);
  window_ = Window::Begin(options, error_);
  if (!window_) {
    failed_ = true;
    return;
  }
  auto open = [this, options] {
    BackThreadHeapWithLargePages();  // the driver's set-up allocates some 20 MiB on this thread
    Window& w = *window_;
    bool ok = w.MakeSurface(options, error_);
    if (!ok) failed_ = true;
    {
      std::lock_guard lock(mutex_);
      pastContext_ = true;
    }
    contextMade_.notify_all();
    ok = ok && w.MakeRenderer(error_);
    // The context moves to the thread that takes the window (or closes it).
    if (w.context_ && SDL_GL_MakeCurrent(Sdl(w.window_), nullptr) != 0 && ok) {
      error_ = "cannot hand the OpenGL context over: " + SdlError();
      ok = false;
    }
    if (!ok) failed_ = true;
  };
  try {
    thread_ = std::thread(open);
  } catch (const std::system_error&) {
    open();  // no thread to be had: opened here
  }
}

WindowOpening::~WindowOpening() {
  Join();
  window_.reset();
}

void WindowOpening::WaitForContext() {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  contextMade_.wait(lock, [this] { return pastContext_; });
}

void WindowOpening::Join() {
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<Window> WindowOpening::Take(std::string& error) {
  Join();
  if (failed_ || taken_) {
    window_.reset();  // what was had is given back here, on the thread that started SDL's video
    error = taken_ ? "the window was taken already" : error_;
    return nullptr;
  }
  taken_ = true;
  if (SDL_GL_MakeCurrent(Sdl(window_->window_), static_cast<SDL_GLContext>(window_->context_)) != 0) {
    error = "cannot make the OpenGL context current: " + SdlError();
    window_.reset();
    return nullptr;
  }
  window_->UpdateScreenSize();
  window_->Finish();
  return std::move(window_);
}

Window::~Window() {
  Input::RemoveSource(this);
  if (context_) {
    SDL_GL_MakeCurrent(Sdl(window_), static_cast<SDL_GLContext>(context_));
    renderer_.reset();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  }
  if (window_) SDL_DestroyWindow(Sdl(window_));
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {
Window* volatile g_leftToExit = nullptr;  // where the leak check sees it: given back, not lost
}  // namespace

void Window::LeaveToExit(std::unique_ptr<Window> window) { g_leftToExit = window.release(); }

void Window::UpdateScreenSize() {
  SDL_GL_GetDrawableSize(Sdl(window_), &drawableWidth_, &drawableHeight_);
  SDL_GetWindowSize(Sdl(window_), &windowWidth_, &windowHeight_);
  if (drawableWidth_ <= 0 || drawableHeight_ <= 0) {
    // Minimised: keep the last size so layouts and cameras keep sensible answers.
    return;
  }
  Screen::width = drawableWidth_;
  Screen::height = drawableHeight_;
}

vec3 Window::ToScreen(float windowX, float windowY) const {
  // Window points to pixels of the drawn frame (they differ on high-density displays), bottom-left origin.
  float sx = windowWidth_ > 0 ? static_cast<float>(Screen::width) / windowWidth_ : 1;
  float sy = windowHeight_ > 0 ? static_cast<float>(Screen::height) / windowHeight_ : 1;
  return {windowX * sx, (windowHeight_ - 1 - windowY) * sy, 0};
}

int Window::FingerSlot(long long sdlFinger, bool create) {
  if (auto it = fingers_.find(sdlFinger); it != fingers_.end()) return it->second;
  if (!create) return -1;
  // The lowest id no finger holds, so ids stay small and a lone finger is always 0.
  int id = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; })) ++id;
  fingers_[sdlFinger] = id;
  return id;
}

void Window::Present(int swapInterval) {
  int wanted = offscreen_ ? 0 : std::max(0, swapInterval);
  if (wanted != swapInterval_) {
    // Not every driver takes intervals above 1; fall back to every refresh.
    if (SDL_GL_SetSwapInterval(wanted) != 0 && wanted > 1) SDL_GL_SetSwapInterval(1);
    swapInterval_ = wanted;
  }
  renderer_->Present(drawableWidth_, drawableHeight_);
  SDL_GL_SwapWindow(Sdl(window_));
}

void Window::Pump() {
  FollowTextFocus();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          UpdateScreenSize();
        else if (e.window.event == SDL_WINDOWEVENT_CLOSE)
          quit_ = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND: World::Get().SetPaused(true); break;
      case SDL_APP_DIDENTERFOREGROUND: World::Get().SetPaused(false); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;  // a touch's echo: the touch itself counts
        int button = ToButton(e.button.button);
        if (button < 0) break;
        vec3 p = ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        Input::Push(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::PointerDown(p, button)
                                                  : InputEvent::PointerUp(p, button));
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        Input::Push(InputEvent::PointerMove(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break;  // the mouse's echo
        // Finger positions are 0..1 of the window, top-left origin.
        vec3 p(e.tfinger.x * Screen::width, (1 - e.tfinger.y) * Screen::height, 0);
        long long finger = static_cast<long long>(e.tfinger.fingerId);
        if (e.type == SDL_FINGERDOWN) {
          Input::Push(InputEvent::TouchDown(FingerSlot(finger, true), p));
        } else if (e.type == SDL_FINGERMOTION) {
          int id = FingerSlot(finger, false);
          if (id >= 0) Input::Push(InputEvent::TouchMove(id, p));
        } else {
          int id = FingerSlot(finger, false);
          if (id >= 0) Input::Push(InputEvent::TouchUp(id, p));
          fingers_.erase(finger);
        }
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;  // held keys stay held; repeats are not new presses
        Key key = ToKey(e.key.keysym.sym);
        if (key == Key::None) break;
        Input::Push(e.type == SDL_KEYDOWN ? InputEvent::KeyDown(key) : InputEvent::KeyUp(key));
        break;
      }
      case SDL_TEXTINPUT: Input::Push(InputEvent::TextInput(e.text.text)); break;
      default: break;
    }
  }
}

}  // namespace engine
