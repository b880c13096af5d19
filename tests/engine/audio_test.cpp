// Clips from WAV files, sources on the frame clock, and the silent fallback when no device opens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/resources.h"

using engine::Audio;
using engine::AudioClip;
using engine::AudioSource;
using engine::GameObject;
using engine::LogLevel;
using engine::World;

namespace fs = std::filesystem;

namespace {

// Like the test runner's environment: OpenAL's null driver, for a run started by hand too. Set before any
// test can open the device.
[[maybe_unused]] const bool kNullDriver = (setenv("ALSOFT_DRIVERS", "null", 0), true);

// Tests measure playing time by counting these steps: at the default dt, 30 frames are half a
// second.
void Frames(int n, double dt = 1.0 / 60.0) {
  for (int i = 0; i < n; ++i) World::Get().Frame(dt);
}

// WAV numbers are little-endian, so the low byte goes first. Bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& b, int v) {
  b.push_back(v & 0xff);
  b.push_back((v >> 8) & 0xff);
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}
// Copies exactly four characters and no terminator, so the id must have at least four; "fmt "
// needs its trailing space.
void PutId(std::vector<uint8_t>& b, const char* id) { b.insert(b.end(), id, id + 4); }

// A WAV file's bytes; `dataClaim` overrides the data chunk's stated size (a truncated file).
std::vector<uint8_t> Wav(int channels, int rate, int bits, int frames, int format = 1, long dataClaim = -1) {
  // Bytes per frame over all channels: 8-bit stereo and 16-bit mono both give 2.
  int blockAlign = channels * bits / 8;
  uint32_t dataSize = static_cast<uint32_t>(frames * blockAlign);
  std::vector<uint8_t> b;
  PutId(b, "RIFF");
  // The RIFF size counts what follows it: 4 for "WAVE", 24 for the fmt chunk and 8 for the data
  // header make 36, plus the samples. It keeps the real size even when dataClaim overrides the
  // data chunk's.
  Put32(b, 36 + dataSize);
  PutId(b, "WAVE");
  PutId(b, "fmt ");
  Put32(b, 16);
  Put16(b, format);
  Put16(b, channels);
  Put32(b, rate);
  Put32(b, rate * blockAlign);
  Put16(b, blockAlign);
  Put16(b, bits);
  PutId(b, "data");
  Put32(b, dataClaim >= 0 ? static_cast<uint32_t>(dataClaim) : dataSize);
  // A predictable pattern, 0, 37, 74 and so on modulo 256, from which a test can work out the
  // sample values it expects.
  for (uint32_t i = 0; i < dataSize; ++i) b.push_back(static_cast<uint8_t>(i * 37));
  return b;
}

// Gives each test an empty world and its own temporary asset folder, so that sounds written by one
// test are never found by another.
class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World::Get().Reset();
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/vesko-audio-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    assets = pattern;
    fs::create_directories(assets / "sounds");
    engine::Resources::SetAssetRoot(assets);
  }
  void TearDown() override {
    World::Get().Reset();
    // The asset root is global; left alone, it would still point at the folder deleted on the next
    // line.
    engine::Resources::SetAssetRoot(VESKO_ASSETS_DIR);
    fs::remove_all(assets);
  }

  void WriteSound(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test loads it.
    std::ofstream(assets / "sounds" / (name + ".wav"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The object's name matters: the warning about an inactive object is matched by 'Speaker'.
  AudioSource* MakeSource(engine::AudioClipRef clip) {
    auto* source = GameObject::Create("Speaker")->Add<AudioSource>();
    source->clip = std::move(clip);
    return source;
  }

  fs::path assets;
  engine::LogCapture log;
};

TEST_F(AudioTest, PlaysFromTheStartForItsLengthAtItsPitchInRealFrameTime) {
  // Half a second of sound; at 1/60 s frames it lasts 30 / pitch frames, whatever the time scale.
  struct Case {
    float pitch;
    float scale;
    int frames;
  };
  for (Case c : {Case{1, 1, 30}, Case{2, 1, 15}, Case{0.5f, 1, 60}, Case{1, 0, 30}, Case{1, 0.5f, 30}}) {
    SCOPED_TRACE("pitch " + std::to_string(c.pitch) + ", time scale " + std::to_string(c.scale));
    World::Get().Reset();
    engine::FrameClock().scale = c.scale;
    // 11025 samples at 22050 Hz last 0.5 s, or 30 frames. Pitch 2 halves that to 15 and pitch 0.5
    // doubles it to 60.
    AudioSource* source = MakeSource(AudioClip::Create("tone", std::vector<int16_t>(11025, 1000), 22050));
    source->pitch = c.pitch;

    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->pitch, c.pitch) << "playing keeps the pitch it was given";
    Frames(c.frames / 2);
    // Played again halfway through: it starts over and runs its whole length from here.
    source->Play();
    EXPECT_EQ(source->time(), 0.0f);
    EXPECT_EQ(source->PlayCount(), 2);
    // One frame short of the end and then one past it, so rounding in the summed frame times
    // cannot decide the result.
    Frames(c.frames - 1);
    EXPECT_TRUE(source->isPlaying());
    Frames(2);
    EXPECT_FALSE(source->isPlaying());
  }
}

TEST_F(AudioTest, StopsWhenToldOrWhenItsObjectGoesInactive) {
  auto clip = AudioClip::Create("tone", std::vector<int16_t>(22050, 1000), 22050);
  AudioSource* stopped = MakeSource(clip);
  AudioSource* hidden = MakeSource(clip);
  AudioSource* looping = MakeSource(clip);
  looping->loop = true;
  for (AudioSource* s : {stopped, hidden, looping}) s->Play();
  stopped->Stop();
  hidden->gameObject()->Activate(false);
  // Three lengths of the one second clip, so the looping source has gone past its end and started
  // over.
  Frames(3 * 60);
  EXPECT_FALSE(stopped->isPlaying());
  EXPECT_FALSE(hidden->isPlaying());
  EXPECT_TRUE(looping->isPlaying()) << "a looping clip plays until stopped";

  hidden->Play();
  EXPECT_FALSE(hidden->isPlaying()) << "a source on an inactive object does not play";
  EXPECT_EQ(log.Count(LogLevel::Warning, "'Speaker' is disabled or inactive"), 1);
}

TEST_F(AudioTest, MissingOrBrokenWavIsAWarningNamingItAndASilentClip) {
  WriteSound("garbage", {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'});
  // The header claims 100000 bytes of samples, but only 100 frames of 2 bytes follow.
  WriteSound("truncated", Wav(1, 22050, 16, 100, 1, 100000));
  WriteSound("floats", Wav(1, 22050, 32, 100, 3));
  WriteSound("deep", Wav(1, 22050, 24, 100));
  struct Case {
    std::string name;
    std::string says;
  };
  // The '@' stands for the asset folder's name. In the last case the file does exist, so the
  // warning must come from the check of the name, not from a failed read.
  for (const Case& c : {Case{"absent", "'absent' is missing (@/sounds/absent.wav)"},
                        Case{"garbage", "'garbage' (@/sounds/garbage.wav) is broken: not a RIFF WAVE file"},
                        Case{"truncated", "'truncated' (@/sounds/truncated.wav) is broken: the 'data' chunk runs"},
                        Case{"floats", "'floats' (@/sounds/floats.wav) is broken: format 3 is not plain PCM"},
                        Case{"deep", "'deep' (@/sounds/deep.wav) is broken: 24-bit"},
                        Case{"../sounds/deep", "'../sounds/deep' is not a plain name"}}) {
    SCOPED_TRACE(c.name);
    // Starts the count afresh, so the single line expected below belongs to this case alone.
    log.Clear();
    auto clip = AudioClip::Load(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->IsSilent());
    EXPECT_EQ(clip->length(), 0.0f);
    // Files are named as the asset folder shows them ("assets/sounds/x.wav" for the shipped ones).
    std::string says = c.says;
    // The folder's name is random for each run and can only be filled in here. The last case has
    // no '@' and stays as it is.
    if (auto at = says.find('@'); at != std::string::npos) says.replace(at, 1, assets.filename().string());
    EXPECT_EQ(log.Count(LogLevel::Warning, says), 1) << (log.Lines().empty() ? "" : log.Lines()[0].text);
    // Compares pointers: a failed load is cached like a good one, so the second call returns the
    // same silent clip and logs nothing.
    EXPECT_EQ(AudioClip::Load(c.name), clip) << "kept, and reported once";
    EXPECT_EQ(log.Lines().size(), 1u);

    AudioSource* source = MakeSource(clip);
    source->Play();
    EXPECT_FALSE(source->isPlaying()) << "nothing to play";
  }
}

TEST_F(AudioTest, ReadsPcmWavesByName) {
  WriteSound("stereo8", Wav(2, 11025, 8, 5512));
  WriteSound("mono16", Wav(1, 44100, 16, 4410));
  auto stereo = AudioClip::Load("stereo8");
  auto mono = AudioClip::Load("mono16");
  EXPECT_EQ(stereo->channels(), 2);
  // Samples are counted per channel: 5512, not the 11024 values stored for both.
  EXPECT_EQ(stereo->samples(), 5512);
  EXPECT_NEAR(stereo->length(), 0.5f, 1e-3f);
  // Index 1 is the right channel of the first frame, made from byte 37: (37 - 128) * 256 = -23296.
  EXPECT_EQ(stereo->Data()[1], static_cast<int16_t>((37 - 128) * 256)) << "8-bit samples are centred on 128";
  EXPECT_EQ(mono->channels(), 1);
  EXPECT_NEAR(mono->length(), 0.1f, 1e-4f);
  // The bytes 0 and 37, low byte first, make 37 * 256 = 9472.
  EXPECT_EQ(mono->Data()[0], static_cast<int16_t>(0 | (37 << 8)));
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(AudioTest, ShippedSoundsAreShortMonoClips) {
  // SetUp() pointed the root at the empty temporary folder.
  engine::Resources::SetAssetRoot(VESKO_ASSETS_DIR);
  int count = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(VESKO_ASSETS_DIR) / "sounds")) {
    std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    auto clip = AudioClip::Load(name);
    EXPECT_FALSE(clip->IsSilent());
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_GT(clip->length(), 0.0f);
    EXPECT_LT(clip->length(), 1.0f);
    ++count;
  }
  // Without this, an empty folder would pass, as the loop would check nothing.
  EXPECT_GE(count, 8);
  EXPECT_EQ(log.Lines().size(), 0u) << log.Lines()[0].text;
}

TEST_F(AudioTest, WithoutADeviceSoundsPlaySilentlyAfterOneInfoLine) {
  Audio::Close();
  EXPECT_FALSE(Audio::Open("vesko-no-such-device"));
  EXPECT_FALSE(Audio::HasDevice());
  // 2205 samples at 22050 Hz last 0.1 s, which is 6 frames; the 7 stepped below go one past the
  // end.
  AudioSource* source = MakeSource(AudioClip::Create("tone", std::vector<int16_t>(2205, 1000), 22050));
  for (int i = 0; i < 3; ++i) {
    source->Play();
    EXPECT_TRUE(source->isPlaying());
  }
  Frames(7);
  EXPECT_FALSE(source->isPlaying()) << "a tenth of a second passes the same without a device";
  EXPECT_EQ(log.Count(LogLevel::Info, "no sound device could be opened ('vesko-no-such-device')"), 1);
  // Three plays and still one line in all: the failure is reported when opening, not again for
  // each sound.
  EXPECT_EQ(log.Lines().size(), 1u);

  // Back to the default device (the null driver here) for whatever runs next.
  Audio::Close();
  // No Open() call comes before this, so after Close() the default device is opened without being
  // asked for. The failed Open() above, in contrast, left HasDevice() false.
  EXPECT_TRUE(Audio::HasDevice());
  source->Play();
  EXPECT_TRUE(source->isPlaying());
}

}  // namespace
