/*
 * Turns a bake's input and its resulting mesh into a single checksummed file and back again. The
 * writer lays out a fixed header, vertices, triangle indices, mesh bytes and a trailing CRC; the
 * reader walks the same order, so a change to one side needs the other changed and kVersion
 * raised. Reading checks size, magic, version, length and checksum before comparing the stored
 * input with the caller's, and fills the output mesh only when all of them agree.
 */
#include "engine/nav/nav_store.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/core/files.h"

namespace engine::nav_detail {

namespace {

// In the machine's own byte order: the files never leave the machine that wrote them.
constexpr char kMagic[8] = {'V', 'K', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr uint32_t kVersion = 1;
// Far beyond any level's mesh; a larger file is taken as damaged rather than read.
constexpr uintmax_t kMaxFileBytes = 64u << 20;

// Copied to and from the file as raw memory, so field order and sizes are the format. The fields
// add up to 60 bytes with no padding, and the three array lengths count floats, ints and bytes
// respectively.
struct Header {
  char magic[8];
  uint32_t version;
  int32_t layerMask;
  float settings[6];
  uint32_t verts, tris, dataBytes;
  uint32_t polygons, boxes;
};

uint32_t Crc(const unsigned char* bytes, size_t size) {
  uLong crc = crc32(0, nullptr, 0);
  // zlib takes at most 4 GiB a call; files stay far below, but the loop costs nothing.
  while (size > 0) {
    const uInt part = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    crc = crc32(crc, bytes, part);
    bytes += part;
    size -= part;
  }
  return static_cast<uint32_t>(crc);
}

template <typename T>
void Append(std::string& out, const T* values, size_t count) {
  out.append(reinterpret_cast<const char*>(values), count * sizeof(T));
}

}  // namespace

// Settings and vertices compare as bits, not as numbers: 0.0 and -0.0 count as different, which
// costs at most a needless bake. Sizes are compared first so memcmp never runs past the shorter
// array.
bool BakeInput::operator==(const BakeInput& other) const {
  return layerMask == other.layerMask && std::memcmp(settings, other.settings, sizeof(settings)) == 0 &&
         verts.size() == other.verts.size() && tris.size() == other.tris.size() &&
         std::memcmp(verts.data(), other.verts.data(), verts.size() * sizeof(float)) == 0 &&
         std::memcmp(tris.data(), other.tris.data(), tris.size() * sizeof(int)) == 0;
}

std::filesystem::path StoreFile(const std::filesystem::path& folder, const std::string& key) {
  std::string name;
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (char c : key) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += plain ? c : '_';
    // Hashes the original character, not its replacement: "a/b" and "a_b" both give the name a_b
    // but feed different bytes into the suffix.
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  // Bounds the file name for long keys; the hash already covers the characters cut off here.
  if (name.size() > 80) name.resize(80);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
  return folder / (name + suffix + ".navmesh");
}

// Sets why only when returning Damaged, and leaves out untouched unless it returns Taken.
StoreRead ReadStoredMesh(const std::filesystem::path& file, const BakeInput& input, StoredMesh& out, std::string& why) {
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  // Any failure to get the size lands here, not just an absent file.
  if (ec) return StoreRead::Missing;
  if (size > kMaxFileBytes) {
    why = "it is " + std::to_string(size) + " bytes long, more than a mesh file can be";
    return StoreRead::Damaged;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  {
    std::ifstream in(file, std::ios::binary);
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
      why = "it cannot be read";
      return StoreRead::Damaged;
    }
  }
  Header h;
  if (bytes.size() < sizeof(Header) + sizeof(uint32_t)) {
    why = "it is cut short (" + std::to_string(bytes.size()) + " bytes)";
    return StoreRead::Damaged;
  }
  std::memcpy(&h, bytes.data(), sizeof(Header));
  if (std::memcmp(h.magic, kMagic, sizeof(kMagic)) != 0) {
    why = "it is not a navigation mesh file";
    return StoreRead::Damaged;
  }
  // Tested before length and checksum, since another version may lay out its contents differently.
  if (h.version != kVersion) return StoreRead::OtherInput;  // another build's format: baked again
  // Summed in 64 bits so huge counts in a damaged header cannot wrap round to a matching length.
  // With 24 floats, 36 ints and 500 data bytes: 60 + 96 + 144 + 500 + 4 = 804. The resizes and
  // copies below rely on this match.
  const uint64_t expected = sizeof(Header) + uint64_t{h.verts} * sizeof(float) + uint64_t{h.tris} * sizeof(int) +
                            h.dataBytes + sizeof(uint32_t);
  if (expected != bytes.size()) {
    why = "its length (" + std::to_string(bytes.size()) + " bytes) does not match its header";
    return StoreRead::Damaged;
  }
  const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
  uint32_t crc;
  // Copied out because the checksum follows data of arbitrary length and may be unaligned.
  std::memcpy(&crc, raw + bytes.size() - sizeof(crc), sizeof(crc));
  if (crc != Crc(raw, bytes.size() - sizeof(crc))) {
    why = "its check sum does not match its contents";
    return StoreRead::Damaged;
  }
  if (h.dataBytes == 0 || h.polygons == 0) {
    why = "it holds no mesh";
    return StoreRead::Damaged;
  }
  BakeInput stored;
  stored.layerMask = h.layerMask;
  std::memcpy(stored.settings, h.settings, sizeof(stored.settings));
  const unsigned char* at = raw + sizeof(Header);
  stored.verts.resize(h.verts);
  std::memcpy(stored.verts.data(), at, stored.verts.size() * sizeof(float));
  at += stored.verts.size() * sizeof(float);
  stored.tris.resize(h.tris);
  std::memcpy(stored.tris.data(), at, stored.tris.size() * sizeof(int));
  at += stored.tris.size() * sizeof(int);
  if (!(stored == input)) return StoreRead::OtherInput;
  out.data.assign(at, at + h.dataBytes);
  out.polygons = static_cast<int>(h.polygons);
  out.boxes = static_cast<int>(h.boxes);
  return StoreRead::Taken;
}

bool WriteStoredMesh(const std::filesystem::path& file, const BakeInput& input, const StoredMesh& mesh, std::string& why) {
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof(kMagic));
  h.version = kVersion;
  h.layerMask = input.layerMask;
  std::memcpy(h.settings, input.settings, sizeof(h.settings));
  h.verts = static_cast<uint32_t>(input.verts.size());
  h.tris = static_cast<uint32_t>(input.tris.size());
  h.dataBytes = static_cast<uint32_t>(mesh.data.size());
  h.polygons = static_cast<uint32_t>(mesh.polygons);
  h.boxes = static_cast<uint32_t>(mesh.boxes);
  std::string bytes;
  bytes.reserve(sizeof(Header) + input.verts.size() * sizeof(float) + input.tris.size() * sizeof(int) +
                mesh.data.size() + sizeof(uint32_t));
  Append(bytes, &h, 1);
  Append(bytes, input.verts.data(), input.verts.size());
  Append(bytes, input.tris.data(), input.tris.size());
  Append(bytes, mesh.data.data(), mesh.data.size());
  // Computed before it is appended, so it covers everything except itself, as the reader expects.
  const uint32_t crc = Crc(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  Append(bytes, &crc, 1);
  return ReplaceFile(file, bytes, why);
}

}  // namespace engine::nav_detail
