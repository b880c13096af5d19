#pragma once
// The sound device. It opens on first use (or with Open); when none opens, playback is silent. Sources
// keep their state on the frame clock whether or not a device is open, so nothing the game does
// depends on the device, and nothing fails because of sound. Headless runs and tests can use OpenAL's
// null driver (ALSOFT_DRIVERS=null) or SetSilent.
//
// Main thread only.
#include <string>

namespace engine {

class Audio {
 public:
  // Opens the device now if no attempt was made since the last Close; an empty name asks for the
  // system's default output. A failure is logged once as info. Returns whether a device is open.
  static bool Open(const std::string& deviceName = "");
  // Releases every source and buffer and closes the device; the next use opens it again.
  static void Close();
  // True: never open a device (and close an open one).
  static void SetSilent(bool silent);

  // Whether a device is open (opening it first if no attempt was made yet).
  static bool HasDevice();
  // The open device's name, or empty.
  static std::string DeviceName();
};

}  // namespace engine
