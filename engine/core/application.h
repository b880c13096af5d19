#pragma once
// Settings the game asks of the platform's frame loop. The window loop reads both; the window-less loop
// only paces itself by the target frame rate, having no display to sync with.
namespace engine {

struct Application {
  // Frames per second to aim for; 0 or less leaves the pace to the platform.
  static inline int frameRateCap = -1;
  // Display refreshes per frame; 0 turns vertical sync off (then frameRateCap decides).
  static inline int vsyncInterval = 1;

  // Seconds between frames for a loop that paces itself: one over the target rate when one is set,
  // else `fallback`.
  static double TargetFrameInterval(double fallback);

  // Asks the frame loop to end after the current frame (the window closes, a headless run stops).
  static void Quit() { quitRequested = true; }
  static inline bool quitRequested = false;

  // Launch values (tests).
  static void Reset();
};

}  // namespace engine
