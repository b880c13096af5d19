// Pictures of the menu and of the result screen, drawn by the real renderer over the real game scene and
// kept in test-output/ for a person to look at. Each is checked for content and for its main button
// showing its own colour where the button is. Needs a GL context (SDL's offscreen driver over Mesa);
// without one the cases are skipped with the reason.
#include <gtest/gtest.h>

#if VESKO_HAS_RENDER

#include <cmath>
#include <filesystem>
#include <set>

#include <stb_image.h>
#include <unistd.h>

#include "engine/platform/local_platform.h"
#include "engine/window/window.h"
#include "engine/prefs/preferences.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/screen_capture.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/controller.h"
#include "game/gameplay/level_controller.h"
#include "game/monetisation/ad_service.h"
#include "game/ui/navigation.h"
#include "game/monetisation/rate_service.h"
#include "tests/support/game_scene.h"
#include "tests/support/ui_taps.h"

namespace fs = std::filesystem;
using engine::Color;
using engine::gl::CapturedImage;
using testing_support::FindPath;

namespace {

fs::path OutputDir() {
  fs::path dir = fs::path(VESKO_BINARY).parent_path() / "test-output";
  fs::create_directories(dir);
  return dir;
}

bool Near(const Color& a, const Color& b, float tol = 3.0f / 255) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

class UiScreensRenderTest : public testing_support::GameSceneTest {
 protected:
  // Launches on the menu with level `level` stored and waits for the opening fade.
  void Launch(int level) {
    engine::Preferences::SetInt("Level", level);
    LoadGame();
    ASSERT_TRUE(Controller::self);
    ASSERT_TRUE(testing_support::StepUntil(
        [] { return Navigation::Instance && !Navigation::Instance->canvas->gameObject()->IsActivated(); }, 120));
  }

  // Draws a frame, keeps it as `file`, and checks that it has content and that the button at
  // `buttonPath` shows the colour of its image over most of its inner area.
  void Shoot(engine::gl::GlRenderer& renderer, const std::string& file, const std::string& buttonPath) {
    testing_support::Step(2);
    CapturedImage frame = renderer.Capture();
    ASSERT_EQ(frame.width, engine::Screen::width);
    ASSERT_EQ(frame.height, engine::Screen::height);
    std::string error;
    ASSERT_TRUE(engine::gl::WritePng((OutputDir() / file).string(), frame, error)) << error;

    std::set<uint32_t> colours;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4 * 7)
      colours.insert(frame.rgba[i] << 16 | frame.rgba[i + 1] << 8 | frame.rgba[i + 2]);
    EXPECT_GT(colours.size(), 50u) << file << " is close to a flat colour";

    engine::GameObject* button = FindPath(buttonPath);
    ASSERT_TRUE(button && button->IsActive()) << buttonPath;
    const Color colour = button->Find<engine::Image>()->color;
    engine::Rect r = engine::ScreenRectOf(button);
    // Rows of the picture count from the top; keep off the rounded corners.
    const int x0 = static_cast<int>(r.x + r.width * 0.1f), x1 = static_cast<int>(r.xMax() - r.width * 0.1f);
    const int y0 = frame.height - static_cast<int>(r.yMax() - r.height * 0.15f);
    const int y1 = frame.height - static_cast<int>(r.y + r.height * 0.15f);
    ASSERT_GT(x1 - x0, 10);
    ASSERT_GT(y1 - y0, 10);
    int matching = 0, total = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++total)
        if (Near(frame.At(x, y), colour)) ++matching;
    EXPECT_GT(matching, total / 2) << buttonPath << " in " << file << ": " << matching << " of " << total
                                   << " pixels in its colour";
    // Outside the button, its colour is rare: the button is where the picture shows it.
    const int top = frame.height - static_cast<int>(r.yMax()) - 2, bottom = frame.height - static_cast<int>(r.y) + 2;
    int outside = 0;
    for (int y = 0; y < frame.height; y += 4)
      for (int x = 0; x < frame.width; x += 4)
        if ((x < r.x - 2 || x > r.xMax() + 2 || y < top || y > bottom) && Near(frame.At(x, y), colour)) ++outside;
    EXPECT_LT(outside * 16, total / 10) << buttonPath << "'s colour shows elsewhere too";
  }
};

#define OPEN_WINDOW_OR_SKIP(window)                                       \
  std::string why_;                                                       \
  engine::WindowOptions options_;                                         \
  options_.offscreen = true;                                              \
  auto window = engine::Window::Open(options_, why_);                     \
  if (!window) GTEST_SKIP() << "no OpenGL context could be made: " << why_

TEST_F(UiScreensRenderTest, MenuShowsItsPlayButton) {
  OPEN_WINDOW_OR_SKIP(window);
  window->renderer().DrawEveryFrame();
  ASSERT_NO_FATAL_FAILURE(Launch(3));
  Shoot(window->renderer(), "menu.png", "UI/Menu/Home/PlayButton");
}

TEST_F(UiScreensRenderTest, ResultScreenOfALostLevelShowsItsReplayButton) {
  // The race runs without drawing; the renderer comes in for the result.
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  ASSERT_TRUE(testing_support::TapPlayAndRace());
  testing_support::SlowBots(0.5f);
  testing_support::SwerveOffTheHeels();
  ASSERT_TRUE(testing_support::RaceToResult(25));
  ASSERT_FALSE(Controller::self->levelController->win);
  testing_support::Step(60);  // the camera settles into its end orbit
  OPEN_WINDOW_OR_SKIP(window);
  window->renderer().DrawEveryFrame();
  Shoot(window->renderer(), "result.png", "UI/GameOver/FailButtons/ReplayButton");
}

// The local adverts as a desktop player sees them: the banner strip under the menu, the video offer beside
// the failure buttons, and the rewarded card over everything once Skip is tapped.
TEST_F(UiScreensRenderTest, TheBannerTheVideoOfferAndTheRewardedCardAreDrawnOverTheGame) {
  engine::UseLocalPlatform(engine::LocalProfile{});
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  ASSERT_TRUE(testing_support::StepUntil([] { return FindPath("LocalBanner") != nullptr; }, 120));
  ASSERT_TRUE(testing_support::TapPlayAndRace());
  testing_support::SlowBots(0.5f);
  testing_support::SwerveOffTheHeels();
  ASSERT_TRUE(testing_support::RaceToResult(25));
  testing_support::Step(2);
  if (FindPath("LocalInterstitialAdvert")) ASSERT_TRUE(testing_support::Tap("LocalInterstitialAdvert/Background"));
  OPEN_WINDOW_OR_SKIP(window);
  window->renderer().DrawEveryFrame();
  Shoot(window->renderer(), "result_offer.png", "UI/GameOver/FailButtons/VideoOffer/WatchButton");

  engine::gl::GlRenderer& renderer = window->renderer();
  auto covered = [&](const std::string& path, int rowsFrom, int rowsTo) {
    CapturedImage frame = renderer.Capture();
    std::string error;
    EXPECT_TRUE(engine::gl::WritePng((OutputDir() / (path + ".png")).string(), frame, error)) << error;
    const Color colour = FindPath(path + "/Background")->Find<engine::Image>()->color;
    int matching = 0, total = 0;
    for (int y = frame.height * rowsFrom / 100; y < frame.height * rowsTo / 100; y += 4)
      for (int x = 0; x < frame.width; x += 8, ++total)
        if (Near(frame.At(x, y), colour, 0.06f)) ++matching;
    return matching * 2 > total;
  };
  EXPECT_TRUE(covered("LocalBanner", 93, 100)) << "the strip along the bottom";
  ASSERT_TRUE(testing_support::Tap("UI/GameOver/FailButtons/SkipButton"));
  testing_support::Step(1);
  ASSERT_NE(FindPath("LocalRewardedAdvert"), nullptr);
  EXPECT_TRUE(covered("LocalRewardedAdvert", 0, 100)) << "the card covers the screen";
}

// As a player on the desktop meets them: the views are pages over the game, and a share is the drawn
// frame saved as a PNG file in the data folder.
TEST_F(UiScreensRenderTest, GameServiceViewsArePagesAndAShareSavesTheDrawnFrame) {
  OPEN_WINDOW_OR_SKIP(window);
  window->renderer().DrawEveryFrame();
  fs::path data = fs::temp_directory_path() / ("vesko-render-share-" + std::to_string(getpid()));
  fs::remove_all(data);
  engine::Platform::SetDataFolder(data);
  engine::gl::GlRenderer& renderer = window->renderer();
  engine::UseLocalPlatform(engine::LocalProfile{}, [&renderer] { return engine::gl::ToPicture(renderer.Capture()); });
  ASSERT_NO_FATAL_FAILURE(Launch(0));

  for (const auto& [button, page] : {std::pair<std::string, std::string>{"UI/Menu/LeaderboardButton", "LocalLeaderboard"},
                                     {"UI/Menu/AchievementsButton", "LocalAchievements"}}) {
    ASSERT_TRUE(testing_support::Tap(button));
    testing_support::Step(1);
    CapturedImage frame = renderer.Capture();
    std::string error;
    ASSERT_TRUE(engine::gl::WritePng((OutputDir() / (page + ".png")).string(), frame, error)) << error;
    engine::GameObject* background = FindPath(page + "/Background");
    ASSERT_NE(background, nullptr) << page;
    const Color colour = background->Find<engine::Image>()->color;
    int matching = 0, total = 0;
    for (int y = 0; y < frame.height; y += 8)
      for (int x = 0; x < frame.width; x += 8, ++total)
        if (Near(frame.At(x, y), colour, 0.06f)) ++matching;
    EXPECT_GT(matching, total / 2) << page << " covers the screen";
    ASSERT_TRUE(testing_support::Tap(page + "/Background"));
    testing_support::Step(1);
    EXPECT_EQ(FindPath(page), nullptr) << page << " closes on a tap";
  }

  ASSERT_TRUE(testing_support::Tap("UI/Menu/ShareButton"));
  testing_support::Step(3);  // the permission is asked and granted, then the frame is shared
  fs::path shared = data / "shared" / "share-1.png";
  ASSERT_TRUE(fs::exists(shared));
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(shared.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(pixels, nullptr);
  stbi_image_free(pixels);
  EXPECT_EQ(w, engine::Screen::width);
  EXPECT_EQ(h, engine::Screen::height);
  EXPECT_EQ(n, 3);

  engine::UseLocalPlatform(engine::LocalProfile{});
  engine::Platform::SetDataFolder({});
  fs::remove_all(data);
}

// The shop page reached by taps, then its coin box over it: each kept as a picture. The page shows the
// centred player tile in its own colour; the coin box its video button.
TEST_F(UiScreensRenderTest, TheShopPageAndItsCoinBox) {
  engine::UseLocalPlatform(engine::LocalProfile{});
  OPEN_WINDOW_OR_SKIP(window);
  window->renderer().DrawEveryFrame();
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  ASSERT_TRUE(testing_support::Tap("UI/Menu/ShopButton"));
  ASSERT_TRUE(testing_support::Tap("UI/Menu/ShopPanel/ItemsButton"));
  ASSERT_TRUE(testing_support::StepUntil([] { return testing_support::Tappable("UI/PurchasePage/Coins"); }, 120));
  testing_support::Step(60);

  engine::gl::GlRenderer& renderer = window->renderer();
  CapturedImage page = renderer.Capture();
  std::string error;
  ASSERT_TRUE(engine::gl::WritePng((OutputDir() / "shop_page.png").string(), page, error)) << error;
  engine::GameObject* tile = FindPath("UI/PurchasePage/Players/PutItemsUnderThisObject/Player1");
  const Color colour = tile->Find<engine::Image>()->color;
  const engine::Rect r = engine::ScreenRectOf(tile);
  int matching = 0, total = 0;
  // The tile's lower band, left of its price: background only.
  for (int y = static_cast<int>(r.y + r.height * 0.3f); y < r.y + r.height * 0.45f; ++y)
    for (int x = static_cast<int>(r.x + r.width * 0.06f); x < r.x + r.width * 0.16f; ++x, ++total)
      if (Near(page.At(x, page.height - 1 - y), colour)) ++matching;
  ASSERT_GT(total, 20);
  EXPECT_GT(matching, total * 3 / 4) << "the centred tile is drawn where it is";

  ASSERT_TRUE(testing_support::StepUntil([] { return AdService::Instance->IsVideoAvailable(); }, 200));
  ASSERT_TRUE(testing_support::Tap("UI/PurchasePage/Coins"));
  testing_support::Step(40);
  Shoot(renderer, "coin_box.png", "IncentivePopUp/Canvas/CoinBox/WatchAdButton");
}

TEST_F(UiScreensRenderTest, TheGiftScreensAndTheRatingPrompt) {
  OPEN_WINDOW_OR_SKIP(window);
  window->renderer().DrawEveryFrame();
  ASSERT_NO_FATAL_FAILURE(Launch(0));
  engine::gl::GlRenderer& renderer = window->renderer();
  ASSERT_TRUE(testing_support::Tap("UI/Menu/FreeGiftButton"));
  testing_support::Step(30);
  Shoot(renderer, "free_gift.png", "FreeGift/BackButton");
  ASSERT_TRUE(testing_support::Tap("FreeGift/BackButton"));
  ASSERT_TRUE(testing_support::Tap("UI/Menu/CharacterGiftButton"));
  testing_support::Step(30);
  Shoot(renderer, "character_gift.png", "CharacterGift/Car/Body");
  ASSERT_TRUE(testing_support::Tap("CharacterGift/BackButton"));
  ASSERT_TRUE(engine::InvokeMethod(FindPath("RatePrompt")->Find<RateService>(), "ShowRatingPopUp", {}));
  testing_support::Step(30);
  Shoot(renderer, "rate_prompt.png", "RatePrompt/Canvas/Box/RateButton");
}

}  // namespace

#else

TEST(UiScreensRenderTest, NeedsTheRendererBuild) { GTEST_SKIP() << "built with VESKO_RENDER=OFF: nothing drawn"; }

#endif
