#include "lib/menu_facility.h"

#include <gtest/gtest.h>

#include <fstream>

#include "lib/navigation.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace ombrail {
namespace {

struct MenuFacilityTest : ::testing::Test {
  testing::FakeHost host;
  BlockingPool pool;
  ResourceTable resources;
  Bridge bridge{app_config(), host, AppState{}, pool};
  std::vector<nlohmann::json> answers;

  MenuFacilityTest() {
    add_resources_facility(bridge, resources);
    add_menu_facility(bridge, host, resources);
  }
  nlohmann::json call(const std::string& command, nlohmann::json args) {
    bridge.call({command, std::move(args), {"main", std::string(ASSET_ORIGIN)},
                 [&](const CommandAnswer& answer) { answers.push_back(nlohmann::json::parse(reply_envelope(answer))); }});
    return answers.back();
  }
};

TEST_F(MenuFacilityTest, TheBarShownSendsTheChosenItemsId) {
  auto item = call("plugin:menu|new", {{"kind", "MenuItem"}, {"options", {{"id", "new-scene"}, {"text", "Nouvelle scène"}}}});
  ASSERT_TRUE(item["ok"]) << item.dump();
  EXPECT_EQ(item["value"]["id"], "new-scene");
  auto submenu = call("plugin:menu|new", {{"kind", "Submenu"}, {"options", {{"text", "Fichier"}}}});
  auto bar = call("plugin:menu|new", {{"kind", "Menu"}});
  auto rid = [](const nlohmann::json& answer) { return answer["value"]["rid"]; };
  EXPECT_TRUE(call("plugin:menu|append", {{"rid", rid(submenu)}, {"items", {{{"rid", rid(item)}}}}})["ok"]);
  EXPECT_TRUE(call("plugin:menu|append", {{"rid", rid(bar)}, {"items", {{{"rid", rid(submenu)}}}}})["ok"]);
  // Only a menu bar is shown as the window's menu.
  EXPECT_FALSE(call("plugin:menu|set_as_app_menu", {{"rid", rid(submenu)}})["ok"]);
  ASSERT_TRUE(call("plugin:menu|set_as_app_menu", {{"rid", rid(bar)}})["ok"]);
  ASSERT_TRUE(host.menu_bar);
  EXPECT_EQ(host.menu_bar->children.at(0)->children.at(0)->text, "Nouvelle scène");

  // Released handles: the bar shown stays, the handle is gone.
  EXPECT_TRUE(call("plugin:resources|close", {{"rid", rid(bar)}})["ok"]);
  EXPECT_FALSE(call("plugin:menu|append", {{"rid", rid(bar)}, {"items", nlohmann::json::array()}})["ok"]);
  ASSERT_TRUE(host.menu_bar);

  call("plugin:event|listen", {{"event", "menu"}});
  host.menu_activated("new-scene");
  EXPECT_EQ(host.events, (std::vector<std::string>{R"(menu {"id":"new-scene"})"}));
}

// The bar the page last set is shown at the next start before the page sends
// its own, and its items already send their ids; a kept file that is not a
// bar shows nothing.
TEST(MenuFacilityKeptBar, TheLastBarIsShownAtTheNextStart) {
  testing::TempDir folder;
  const auto kept = folder / "settings" / ".menu-bar.json";
  {
    testing::FakeHost host;
    BlockingPool pool;
    ResourceTable resources;
    Bridge bridge{app_config(), host, AppState{}, pool};
    add_resources_facility(bridge, resources);
    add_menu_facility(bridge, host, resources, kept);
    EXPECT_FALSE(host.menu_bar);
    nlohmann::json answer;
    auto call = [&](const std::string& command, nlohmann::json args) {
      bridge.call({command, std::move(args), {"main", std::string(ASSET_ORIGIN)},
                   [&](const CommandAnswer& reply) { answer = nlohmann::json::parse(reply_envelope(reply)); }});
      return answer;
    };
    auto bar = call("plugin:menu|new", nlohmann::json::parse(R"({"kind":"Menu","options":{"items":[
        {"kind":"Submenu","options":{"text":"Fichier","items":[
          {"kind":"MenuItem","options":{"id":"new-scene","text":"Nouvelle scène","accelerator":"CmdOrCtrl+N"}}]}}]}})"));
    ASSERT_TRUE(call("plugin:menu|set_as_app_menu", {{"rid", bar["value"]["rid"]}})["ok"]);
  }
  testing::FakeHost host;
  BlockingPool pool;
  ResourceTable resources;
  Bridge bridge{app_config(), host, AppState{}, pool};
  add_menu_facility(bridge, host, resources, kept);
  ASSERT_TRUE(host.menu_bar);
  const auto& item = *host.menu_bar->children.at(0)->children.at(0);
  EXPECT_EQ(item.text, "Nouvelle scène");
  EXPECT_EQ(item.accelerator, (Accelerator{.ctrl = true, .key = "n"}));
  bridge.call({"plugin:event|listen", {{"event", "menu"}}, {"main", std::string(ASSET_ORIGIN)}, [](const CommandAnswer&) {}});
  host.menu_activated("new-scene");
  EXPECT_EQ(host.events, (std::vector<std::string>{R"(menu {"id":"new-scene"})"}));

  for (const char* broken : {"{\"kind\":\"Menu\",", R"({"kind":"Submenu","options":{"text":"Fichier"}})"}) {
    std::ofstream(kept) << broken;
    testing::FakeHost fresh;
    Bridge other{app_config(), fresh, AppState{}, pool};
    add_menu_facility(other, fresh, resources, kept);
    EXPECT_FALSE(fresh.menu_bar) << broken;
  }
}

}  // namespace
}  // namespace ombrail
