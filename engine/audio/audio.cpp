/*
 * Owns the one OpenAL device and context of the process, with the sets of buffer and source ids
 * made on it. The device opens lazily: Ready makes one attempt, and a failure is remembered in
 * tried until Close or SetSilent clears it. Clips and sources hold only a Handle, an id stamped
 * with the generation, and a handle from a closed device no longer passes Valid. Closing deletes
 * whatever the sets still list, whoever holds the handles.
 */
#include "engine/audio/audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"  // the listener volume
#include "engine/core/log.h"

namespace engine {

namespace {

struct DeviceState {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool tried = false;
  bool silent = false;
  bool exitHook = false;
  std::string name;
  uint64_t generation = 0;  // bumped at every open, so ids of an earlier device are never used
  std::set<ALuint> buffers;
  std::set<ALuint> sources;
};

// Never destroyed: clips and sources may outlive every other static at exit.
DeviceState& State() {
  static DeviceState* state = new DeviceState();
  return *state;
}

// Sets tried before anything can fail, so a machine without sound pays for one attempt and logs
// one line. On return device and context are both set or both null.
bool TryOpen(const std::string& deviceName) {
  DeviceState& s = State();
  s.tried = true;
  if (s.silent) return false;
  s.device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (!s.device) {
    Log::Info("audio: no sound device could be opened" +
              (deviceName.empty() ? std::string() : " ('" + deviceName + "')") + "; sounds play silently");
    return false;
  }
  s.context = alcCreateContext(s.device, nullptr);
  if (!s.context || alcMakeContextCurrent(s.context) != ALC_TRUE) {
    if (s.context) alcDestroyContext(s.context);
    alcCloseDevice(s.device);
    s.device = nullptr;
    s.context = nullptr;
    Log::Info("audio: the sound device opened but gave no context; sounds play silently");
    return false;
  }
  const ALCchar* name = alcGetString(s.device, ALC_DEVICE_SPECIFIER);
  s.name = name ? name : "";
  ++s.generation;
  alGetError();
  // A volume set while no device was open reached only AudioListener::volume, so it is sent now.
  // This relies on device being set already, or the call would do nothing.
  audio_device::ApplyListenerGain(AudioListener::volume);
  Log::Info("audio: playing on '" + s.name + "'");
  if (!s.exitHook) {
    // A device left open at exit makes the library complain; close it first.
    s.exitHook = true;
    std::atexit([] { Audio::Close(); });
  }
  return true;
}

}  // namespace

bool Audio::Open(const std::string& deviceName) {
  DeviceState& s = State();
  if (s.device) return true;
  if (s.tried) return false;
  return TryOpen(deviceName);
}

void Audio::Close() {
  DeviceState& s = State();
  if (s.device) {
    // Sources go first, stopped and detached, because OpenAL will not delete a buffer that a
    // source still uses.
    for (ALuint id : s.sources) {
      alSourceStop(id);
      alSourcei(id, AL_BUFFER, 0);
      alDeleteSources(1, &id);
    }
    for (ALuint id : s.buffers) alDeleteBuffers(1, &id);
    // A context must not be current when it is destroyed, and the device can close only once its
    // context is gone.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s.context);
    alcCloseDevice(s.device);
  }
  s.sources.clear();
  s.buffers.clear();
  s.device = nullptr;
  s.context = nullptr;
  s.name.clear();
  s.tried = false;
  // Counting here as well as at open makes old handles stale at once: one stamped 1 does not match
  // 2 now, nor 3 after the next open.
  ++s.generation;
}

void Audio::SetSilent(bool silent) {
  if (silent) Close();
  State().silent = silent;
  // A silent attempt leaves tried set, so without this SetSilent(false) would not let the next use
  // open a device.
  State().tried = false;
}

bool Audio::HasDevice() { return audio_device::Ready(); }

std::string Audio::DeviceName() { return State().device ? State().name : std::string(); }

namespace audio_device {

bool Ready() {
  DeviceState& s = State();
  if (s.device) return true;
  if (s.tried) return false;
  return TryOpen("");
}

bool Valid(const Handle& h) { return h.id != 0 && State().device && h.generation == State().generation; }

Handle NewBuffer(const std::vector<int16_t>& samples, int channels, int frequency) {
  if (!Ready() || samples.empty()) return {};
  // OpenAL keeps an error until it is read, so an old one is cleared lest it be blamed on the
  // calls below.
  alGetError();
  ALuint id = 0;
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return {};
  alBufferData(id, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
               static_cast<ALsizei>(samples.size() * sizeof(int16_t)), frequency);
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return {};
  }
  State().buffers.insert(id);
  return {id, State().generation};
}

Handle NewSource() {
  if (!Ready()) return {};
  alGetError();
  ALuint id = 0;
  alGenSources(1, &id);
  if (alGetError() != AL_NO_ERROR) {
    // Out of device sources: this one plays silently, which is never worth more than a line.
    static bool logged = false;
    if (!logged) Log::Info("audio: the device has no more sources; further sounds play silently");
    logged = true;
    return {};
  }
  // Interface sounds: heard the same wherever the listener is.
  alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(id, AL_POSITION, 0, 0, 0);
  State().sources.insert(id);
  return {id, State().generation};
}

void DeleteBuffer(Handle& h) {
  if (Valid(h)) {
    alGetError();
    alDeleteBuffers(1, &h.id);
    // A buffer still attached to a source cannot go yet; Close frees it with the device.
    if (alGetError() == AL_NO_ERROR) State().buffers.erase(h.id);
  }
  h = {};
}

void DeleteSource(Handle& h) {
  if (Valid(h)) {
    alSourceStop(h.id);
    alSourcei(h.id, AL_BUFFER, 0);
    alDeleteSources(1, &h.id);
    State().sources.erase(h.id);
  }
  // An emptied handle is not Valid, so AudioSource can call this from OnDestroy and again from its
  // destructor.
  h = {};
}

void ApplyListenerGain(float gain) {
  if (State().device) alListenerf(AL_GAIN, std::max(gain, 0.0f));
}

}  // namespace audio_device

}  // namespace engine
