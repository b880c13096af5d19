// Every binding in every scene and template names a method that some test presses, listed here beside
// the test that presses it (by a tap on the real interface unless said otherwise). A new binding joins
// the list with its test; a binding that goes away leaves it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "engine/core/registry.h"
#include "engine/data/resources.h"

namespace fs = std::filesystem;

namespace {

// A key has to be spelled exactly as Collect builds it, type, dot, method. The value is a note for
// the reader: no check looks at it, so keeping it true is up to whoever moves or renames a test.
// Of two entries with the same key the map silently keeps the first.
const std::map<std::string, std::string> kPressedBy = {
    {"UIMenu.OnPlayerNameValueChanged", "UiE2ETest (the name field)"},
    {"UIButton.Play", "UiE2ETest, ShopE2ETest"},
    {"UIButton.Back", "UiE2ETest (menu, race, pop-up corner, scenes 1 and 2), ShopE2ETest (shop page)"},
    {"UIButton.OpenShop", "ShopE2ETest, MonetisationE2ETest"},
    {"UIButton.CloseShop", "MonetisationE2ETest"},
    {"UIButton.Settings", "UiE2ETest"},
    {"UIButton.ToggleSound", "UiE2ETest"},
    {"UIButton.RemoveAd", "MonetisationE2ETest, AdvertsTest"},
    {"UIButton.PurchaseCoin", "MonetisationE2ETest (shop panel), ShopE2ETest (coin box)"},
    {"UIButton.Purchase", "ShopE2ETest"},
    {"UIButton.PurchasePopUp", "ShopE2ETest"},
    {"UIButton.WatchAd", "UiScreensRenderTest, CoinLedgerTest (called)"},
    {"UIButton.GoToWorkShop", "ButtonsTest.SceneButtonsLoadTheirScene (called)"},
    {"UIButton.GoToStandScene", "ButtonsTest.SceneButtonsLoadTheirScene (called)"},
    {"UIButton.Home", "UiE2ETest (scenes 1 and 2), ButtonsTest.SceneButtonsLoadTheirScene (called)"},
    {"UIButton.NextLevel", "UiE2ETest"},
    {"UIButton.Replay", "UiE2ETest"},
    {"UIButton.Revive", "UiE2ETest"},
    {"UIButton.Skip", "MonetisationE2ETest"},
    {"UIButton.DeactiveButton", "AdvertsTest (the video revive offer)"},
    {"UIButton.Leaderboard", "ServicesTest, LocalPlatformE2ETest"},
    {"UIButton.Achievements", "ServicesTest, LocalPlatformE2ETest"},
    {"UIButton.Share", "LocalPlatformE2ETest"},
    {"UIButton.Rate", "RatingAndGiftsTest.TheMenusRateButtonRatesHidesItselfAndOpensTheStorePage"},
    {"UIButton.Like", "RatingAndGiftsTest.TheLikeAndRestoreButtonsReachThePlatform"},
    {"UIButton.RestorePurchase", "RatingAndGiftsTest.TheLikeAndRestoreButtonsReachThePlatform"},
    {"UIButton.OpenFreeGiftPanel", "RatingAndGiftsTest.TheFreeGiftTappedTwiceGivesOneGiftAndOpensAgainOnTheNextShowing"},
    {"UIButton.OpenCharacterGiftPanel", "RatingAndGiftsTest.ACharacterGiftHiddenMidOpeningOpensNormallyWhenShownAgain"},
    {"GameObject.Activate", "RatingAndGiftsTest (the gift screens shown and hidden)"},
    {"UIFreeGift.OpenGiftBox", "RatingAndGiftsTest.TheFreeGiftTappedTwiceGivesOneGiftAndOpensAgainOnTheNextShowing"},
    {"UIFreeGift.Back", "RatingAndGiftsTest.TheFreeGiftTappedTwiceGivesOneGiftAndOpensAgainOnTheNextShowing"},
    {"UICharacterGift.OpenGiftBox", "RatingAndGiftsTest.ACharacterGiftHiddenMidOpeningOpensNormallyWhenShownAgain"},
    {"UICharacterGift.Back", "RatingAndGiftsTest.ACharacterGiftHiddenMidOpeningOpensNormallyWhenShownAgain"},
    {"RateService.Rate", "RatingAndGiftsTest.ThePromptsAnswersReportTheirReasonAndCloseIt"},
    {"RateService.Close", "RatingAndGiftsTest.ThePromptsAnswersReportTheirReasonAndCloseIt"},
    {"PopUp.Submit", "UiE2ETest, ServicesTest"},
    {"PopUp.Cancel", "UiE2ETest, ServicesTest"},
    {"IncentivePopUp.ButtonAction", "PopUpTest (called)"},
    {"IncentivePopUp.Cancel", "ShopE2ETest (the coin box's close)"},
    {"UIVideoOffer.Click", "AdvertsTest"},
    {"UIVideoOffer.Close", "AdvertsTest"},
    {"ItemInfo.BuyCharacter", "ShopE2ETest"},
};

// Every call of an event list in the file: an object with "target" and "method".
void Collect(const nlohmann::json& v, const std::string& file, std::map<std::string, std::set<std::string>>& out) {
  // Walks the whole document, because event lists may sit at any depth. Numbers, strings and other
  // plain values match neither branch and end the descent.
  if (v.is_object()) {
    // Both keys are checked before they are read, since reading a missing key of a const object is
    // undefined. An object with type UIButton and method Play adds the file under "UIButton.Play".
    // One without a type is kept under "?", so that the test can reject it by name instead of
    // overlooking it.
    if (v.contains("target") && v.contains("method") && v["method"].is_string())
      out[(v.contains("type") ? v["type"].get<std::string>() : std::string("?")) + "." + v["method"].get<std::string>()]
          .insert(file);
    // A recorded call is searched as well, so event lists nested inside its values are still
    // found.
    for (const auto& [key, item] : v.items()) Collect(item, file, out);
  } else if (v.is_array()) {
    for (const auto& item : v) Collect(item, file, out);
  }
}

TEST(ButtonBindingsTest, EveryBindingNamesARegisteredMethodThatATestPresses) {
  const fs::path root = engine::Resources::AssetRoot();
  std::map<std::string, std::set<std::string>> bound;
  int files = 0;
  // Iterating a directory that does not exist throws, so a moved folder fails the test rather than
  // shrinking what it covers.
  for (const fs::path dir : {root / "scenes", root / "Resources" / "Prefabs"}) {
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      if (e.path().extension() != ".json") continue;
      std::ifstream in(e.path());
      std::stringstream text;
      text << in.rdbuf();
      // The last two arguments make the parser throw on malformed text and accept comments in the
      // data. Either way no file is skipped quietly. The path is kept relative to the asset root
      // for the messages below.
      Collect(nlohmann::json::parse(text.str(), nullptr, true, true), fs::relative(e.path(), root).string(), bound);
      ++files;
    }
  }
  // Without this a wrong root would leave nothing bound, and the loop over the bindings would pass
  // without checking anything.
  ASSERT_GT(files, 10);
  for (const auto& [call, where] : bound) {
    // The set of files is never empty, because an entry only comes into being when a file is
    // inserted. The message names the first file in sort order, even if several bind the call.
    EXPECT_TRUE(kPressedBy.count(call)) << call << " is bound in " << *where.begin() << " and no test is listed as pressing it";
    // Collect put a dot into every key, so the search always succeeds. For "UIButton.Play" it is
    // at index 8, which gives "UIButton" and "Play".
    const size_t dot = call.find('.');
    const std::string type = call.substr(0, dot), method = call.substr(dot + 1);
    EXPECT_NE(type, "?") << call << " in " << *where.begin() << ": bindings name their component type";
    if (type == "GameObject") continue;  // shows or hides its target; no component method
    const engine::TypeInfo* info = engine::Registry::Find(type);
    // This has to be an ASSERT, since the next line goes through the pointer. An unknown type
    // therefore ends the test, while the other mismatches are all collected.
    ASSERT_NE(info, nullptr) << call;
    EXPECT_NE(info->FindMethod(method), nullptr) << call << " is not registered";
  }
  // The opposite direction: an entry whose binding was removed or renamed in the data fails here,
  // so the list cannot outlive what it describes.
  for (const auto& [call, test] : kPressedBy) EXPECT_TRUE(bound.count(call)) << call << " is listed but no data binds it";
}

}  // namespace
