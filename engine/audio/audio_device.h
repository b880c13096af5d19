#pragma once
// Engine-internal: the OpenAL objects behind clips and sources. An id is valid only for the device
// generation it was made in, so nothing reaches into a device that was closed in the meantime.
#include <cstdint>
#include <vector>

namespace engine::audio_device {

struct Handle {
  unsigned id = 0;
  uint64_t generation = 0;
};

// Opens the device if no attempt was made yet; true when OpenAL calls can be made.
bool Ready();
bool Valid(const Handle& h);
// 16-bit samples, interleaved; an empty handle when the device refuses.
Handle NewBuffer(const std::vector<int16_t>& samples, int channels, int frequency);
Handle NewSource();
void DeleteBuffer(Handle& h);
void DeleteSource(Handle& h);
void ApplyListenerGain(float gain);

}  // namespace engine::audio_device
