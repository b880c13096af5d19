#pragma once
// Timed routines as C++20 coroutines. A component starts one with StartRoutine(); its first step
// runs inside that call, and the schedule resumes it once per frame according to what it yielded:
//   co_yield nullptr;                          next frame
//   co_yield WaitSeconds{1};                seconds of scaled time (presets can be shared)
//   co_yield WaitRealSeconds{1};        seconds of unscaled time
//   co_yield WaitFrameEnd{};              after this frame's rendering
//   co_yield WaitFor{[&]{ return done; }};   first frame the predicate holds
//   co_yield OtherRoutine();                   start it and wait until it ends
//   co_yield handle;                           wait for an already started routine
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

namespace engine {

class Component;

struct WaitSeconds {
  float seconds = 0;
};
struct WaitRealSeconds {
  float seconds = 0;
};
struct WaitFrameEnd {};
struct WaitFor {
  std::function<bool()> predicate;
};

class Routine;
struct RoutineState;

// Handle to a started routine: stop it or wait for it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}
  bool Running() const;
  explicit operator bool() const { return state_ != nullptr; }
  const std::shared_ptr<RoutineState>& State() const { return state_; }

 private:
  std::shared_ptr<RoutineState> state_;
};

enum class WaitKind { None, NextFrame, Seconds, Realtime, EndOfFrame, Until, Child };

class Routine {
 public:
  struct promise_type {
    WaitKind kind = WaitKind::None;
    float seconds = 0;
    std::function<bool()> predicate;
    std::coroutine_handle<promise_type> child;      // a routine to start and wait for
    std::shared_ptr<RoutineState> waitFor;          // a routine already running
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }

    std::suspend_always yield_value(std::nullptr_t) { return Set(WaitKind::NextFrame); }
    std::suspend_always yield_value(const WaitSeconds& w) {
      seconds = w.seconds;
      return Set(WaitKind::Seconds);
    }
    std::suspend_always yield_value(const WaitSeconds* w) { return yield_value(*w); }
    std::suspend_always yield_value(const WaitRealSeconds& w) {
      seconds = w.seconds;
      return Set(WaitKind::Realtime);
    }
    std::suspend_always yield_value(const WaitFrameEnd&) { return Set(WaitKind::EndOfFrame); }
    std::suspend_always yield_value(WaitFor w) {
      predicate = std::move(w.predicate);
      return Set(WaitKind::Until);
    }
    std::suspend_always yield_value(Routine&& r);
    std::suspend_always yield_value(const RoutineHandle& c) {
      waitFor = c.State();
      return Set(WaitKind::Child);
    }

   private:
    std::suspend_always Set(WaitKind k) {
      kind = k;
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

inline std::suspend_always Routine::promise_type::yield_value(Routine&& r) {
  child = r.Release();
  kind = WaitKind::Child;
  return {};
}

// Book-keeping for one running routine; owned by the schedule and by RoutineHandle handles.
struct RoutineState {
  Component* owner = nullptr;
  Routine::Handle handle;
  WaitKind kind = WaitKind::None;
  double until = 0;
  int64_t yieldedFrame = -1;
  std::function<bool()> predicate;
  std::shared_ptr<RoutineState> waitingOn;
  std::vector<std::weak_ptr<RoutineState>> waiters;
  bool done = false;
  bool running = false;
  bool stopRequested = false;
  bool nested = false;  // started by co_yield of a Routine; stops with the routine waiting for it
  ~RoutineState() {
    if (handle) handle.destroy();
  }
};

inline bool RoutineHandle::Running() const { return state_ && !state_->done; }

}  // namespace engine
