#pragma once
// The active ragdoll's data, built by the game's own builder: the humanoid model template is spawned,
// its SetupActiveRagdoll runs one frame, and what it made is written as the ragdoll's template.
#include <string>

namespace app {

inline constexpr const char* kRagdollModelPath = "Prefabs/Ragdoll/Humanoid";
inline constexpr const char* kActiveRagdollPath = "Prefabs/Ragdoll/ActiveRagdoll";
// The layer the levels' ground is on: what the built ragdoll stands on.
inline constexpr int kGroundLayer = 9;

// The built template's text for the model template at `modelPath`; false with the reason in `error`.
// Leaves the world empty.
bool BuildActiveRagdollText(const std::string& modelPath, std::string& text, std::string& error);

}  // namespace app
