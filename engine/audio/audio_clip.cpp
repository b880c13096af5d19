/*
 * Turns RIFF WAVE bytes into clips of signed 16-bit samples and keeps loaded clips by name. Load
 * drops the cache when the asset root or the resource generation has changed, then asks ReadClip
 * for a name it does not hold; ReadClip checks the name, reads the file and calls Decode. Decode
 * reports failure with nullptr and a reason, which ReadClip turns into a warning and a silent
 * clip. The samples stay in memory, so DeviceBuffer can make the device's copy late, and again
 * when its handle is no longer valid.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>

#include "engine/core/log.h"
#include "engine/core/registry_codec.h"
#include "engine/data/resources.h"

namespace engine {

namespace fs = std::filesystem;

AudioClip::AudioClip(std::string name, std::vector<int16_t> samples, int frequency, int channels)
    : name_(std::move(name)), data_(std::move(samples)), frequency_(frequency), channels_(channels == 2 ? 2 : 1) {
  // A stereo clip must hold whole left-right pairs: 5 samples become 4, which is 2 frames.
  if (data_.size() % channels_ != 0) data_.pop_back();
}

AudioClip::~AudioClip() { audio_device::DeleteBuffer(buffer_); }

unsigned AudioClip::DeviceBuffer() const {
  if (IsSilent() || frequency_ <= 0) return 0;
  if (!audio_device::Valid(buffer_)) buffer_ = audio_device::NewBuffer(data_, channels_, frequency_);
  return buffer_.id;
}

// A negative frequency is raised to 0, for which length() is 0 and DeviceBuffer gives 0.
AudioClipRef AudioClip::Create(const std::string& name, std::vector<int16_t> samples, int frequency, int channels) {
  return std::make_shared<AudioClip>(name, std::move(samples), std::max(frequency, 0), channels);
}

AudioClipRef AudioClip::Silent(const std::string& name) { return Create(name, {}, 0); }

namespace {

// Little-endian: 44 AC 00 00 gives 0xAC44, or 44100. The top byte is widened to unsigned first, as
// shifting it as an int could reach the sign bit.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr int kMaxFrequency = 384000;

}  // namespace

AudioClipRef AudioClip::Decode(const std::string& name, const std::vector<uint8_t>& bytes, std::string& error) {
  const size_t n = bytes.size();
  const uint8_t* b = bytes.data();
  if (n < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
      std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
    error = "not a RIFF WAVE file";
    return nullptr;
  }
  bool haveFormat = false;
  int channels = 0, frequency = 0, bits = 0, blockAlign = 0;
  size_t pos = 12;
  while (pos + 8 <= n) {
    std::string id(bytes.begin() + pos, bytes.begin() + pos + 4);
    uint64_t size = U32(b + pos + 4);
    size_t body = pos + 8;
    // Written as a subtraction because body is at most n here, so it cannot wrap.
    if (size > n - body) {
      error = "the '" + id + "' chunk runs past the end of the file";
      return nullptr;
    }
    if (id == "fmt ") {
      if (size < 16) {
        error = "the format chunk is too short";
        return nullptr;
      }
      int format = U16(b + body);
      channels = U16(b + body + 2);
      // Clamped to one above the limit before the cast, so 4,000,000,000 becomes 384001 and fails
      // the range check below instead of turning negative.
      frequency = static_cast<int>(std::min<uint32_t>(U32(b + body + 4), kMaxFrequency + 1));
      blockAlign = U16(b + body + 12);
      bits = U16(b + body + 14);
      // The extensible header names its real format in the first two bytes of its sub-format.
      if (format == 0xFFFE && size >= 40) format = U16(b + body + 24);
      if (format != 1) {
        error = "format " + std::to_string(format) + " is not plain PCM";
        return nullptr;
      }
      // The block size must agree with the rest: 16-bit stereo needs 2 * 16 / 8 = 4. This also
      // rules out 0, by which the data chunk divides.
      if ((bits != 8 && bits != 16) || (channels != 1 && channels != 2) || frequency <= 0 ||
          frequency > kMaxFrequency || blockAlign != channels * bits / 8) {
        error = std::to_string(bits) + "-bit, " + std::to_string(channels) + "-channel, " + std::to_string(frequency) +
                " Hz is not supported (8 or 16 bits, mono or stereo)";
        return nullptr;
      }
      haveFormat = true;
    } else if (id == "data") {
      if (!haveFormat) {
        error = "the data chunk comes before the format chunk";
        return nullptr;
      }
      // Counts whole frames: 10 bytes at a block size of 4 give 2 frames, and the last 2 bytes are
      // dropped.
      size_t frames = size / blockAlign;
      std::vector<int16_t> samples(frames * channels);
      const uint8_t* d = b + body;
      // 8-bit samples are unsigned around 128, so 0, 128 and 255 become -32768, 0 and 32512.
      for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = bits == 16 ? static_cast<int16_t>(U16(d + 2 * i)) : static_cast<int16_t>((d[i] - 128) * 256);
      return Create(name, std::move(samples), frequency, channels);
    }
    pos = body + size + (size & 1);  // chunks are padded to an even size
  }
  error = haveFormat ? "it has no data chunk" : "it has no format chunk";
  return nullptr;
}

namespace {

struct Cache {
  fs::path root;
  uint64_t generation = 0;
  std::map<std::string, AudioClipRef> clips;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

// Leaves out dots and slashes, so a name cannot lead out of the sounds folder. The lambda takes
// unsigned char because isalnum is undefined for negative values.
bool PlainName(const std::string& name) {
  return !name.empty() && name.size() <= 128 && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '-';
  });
}

AudioClipRef ReadClip(const std::string& name) {
  if (!PlainName(name)) {
    Log::Warning("audio: the sound name '" + name + "' is not a plain name (letters, digits, '_', '-'); it plays silently");
    return AudioClip::Silent(name);
  }
  fs::path file = Resources::AssetRoot() / "sounds" / (name + ".wav");
  std::string shown = Resources::DisplayName(file);
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    Log::Warning("audio: the sound '" + name + "' is missing (" + shown + "); it plays silently");
    return AudioClip::Silent(name);
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error = in.bad() ? "it could not be read" : "";
  AudioClipRef clip = error.empty() ? AudioClip::Decode(name, bytes, error) : nullptr;
  if (!clip) {
    Log::Warning("audio: the sound '" + name + "' (" + shown + ") is broken: " + error + "; it plays silently");
    return AudioClip::Silent(name);
  }
  return clip;
}

}  // namespace

AudioClipRef AudioClip::Load(const std::string& name) {
  Cache& cache = TheCache();
  if (cache.root != Resources::AssetRoot() || cache.generation != Resources::Generation()) {
    // Clips still held elsewhere live on through their shared pointers; the cache just gives up
    // its own.
    cache.clips.clear();
    cache.root = Resources::AssetRoot();
    cache.generation = Resources::Generation();
  }
  // Missing and broken sounds are kept too (silent), so each is reported once.
  auto [it, fresh] = cache.clips.try_emplace(name);
  // A new name was entered with a null clip, which is filled here; a known name skips the file.
  if (fresh) it->second = ReadClip(name);
  return it->second;
}

void AudioClip::ClearCache() { TheCache().clips.clear(); }

AudioClipRef FieldCodec<AudioClipRef>::Read(const DataValue& data, LoadContext& ctx) {
  const Json& v = data.json();
  // Null data means no clip, and AudioSource::Play then does nothing. A missing file gives a
  // silent clip instead, which Play still counts.
  if (v.is_null()) return nullptr;
  if (!v.is_string()) detail::WrongType(ctx, kName, v);
  return AudioClip::Load(v.get<std::string>());
}

}  // namespace engine
