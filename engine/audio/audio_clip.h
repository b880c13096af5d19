#pragma once
// Sound data: 16-bit samples at a frequency, loaded from "<asset root>/sounds/<name>.wav" by name and
// kept, or made in code. A missing or unreadable file is a warning naming it and gives a silent clip
// (length 0), so a bad sound never stops the game.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/registry.h"

namespace engine {

class AudioClip;
using AudioClipRef = std::shared_ptr<AudioClip>;

class AudioClip {
 public:
  // `samples` interleaved when `channels` is 2.
  AudioClip(std::string name, std::vector<int16_t> samples, int frequency, int channels);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  int channels() const { return channels_; }
  // Sample frames (one per channel each).
  int samples() const { return static_cast<int>(data_.size() / channels_); }
  // Seconds at pitch 1.
  float length() const { return frequency_ > 0 ? static_cast<float>(samples()) / frequency_ : 0.0f; }
  bool IsSilent() const { return data_.empty(); }
  const std::vector<int16_t>& Data() const { return data_; }

  // The clip of that name, read once (until the asset root changes or ClearCache). Names are plain
  // ([A-Za-z0-9_-]), since they come from data files and become paths.
  static AudioClipRef Load(const std::string& name);
  // A clip made in code (synthesised sounds).
  static AudioClipRef Create(const std::string& name, std::vector<int16_t> samples, int frequency, int channels = 1);
  // A clip of no length.
  static AudioClipRef Silent(const std::string& name);
  // Reads a RIFF WAVE file's bytes (PCM, 8 or 16 bits, mono or stereo). Returns nullptr and says why in
  // `error` when they are not one.
  static AudioClipRef Decode(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error);
  static void ClearCache();

  // Engine side: the device's buffer for this clip, made on first use; 0 when silent or no device.
  unsigned DeviceBuffer() const;

 private:
  std::string name_;
  std::vector<int16_t> data_;
  int frequency_;
  int channels_;
  mutable audio_device::Handle buffer_;
};

// Data: the clip's name, "click" for sounds/click.wav; null for none.
template <>
struct FieldCodec<AudioClipRef> {
  static constexpr const char* kName = "sound name";
  static AudioClipRef Read(const DataValue& v, LoadContext& ctx);
  static void Copy(AudioClipRef& dst, const AudioClipRef& src, const RemapFn&) { dst = src; }
};

}  // namespace engine
