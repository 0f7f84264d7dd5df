#include "lib/menu_facility.h"

#include <gtest/gtest.h>

#include "lib/navigation.h"
#include "support/fake_host.h"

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

}  // namespace
}  // namespace ombrail
