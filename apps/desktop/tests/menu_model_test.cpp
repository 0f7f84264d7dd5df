#include "menu/menu_model.h"

#include <gtest/gtest.h>

namespace ombrail {
namespace {

TEST(MenuModel, ReadsAccelerators) {
  struct Case {
    const char* text;
    Accelerator expected;
  } cases[] = {
      {"CmdOrCtrl+Shift+N", {true, true, false, false, "n"}},
      {"CmdOrCtrl+,", {true, false, false, false, "comma"}},
      {"CmdOrCtrl+Shift+Enter", {true, true, false, false, "Return"}},
      {"F1", {false, false, false, false, "F1"}},
      {"Alt+F12", {false, false, true, false, "F12"}},
      {"Super+Space", {false, false, false, true, "space"}},
      {"Ctrl++", {true, false, false, false, "plus"}},
      {"ctrl+k", {true, false, false, false, "k"}},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
  for (const char* text : {"", "Ctrl+", "Hyper+K", "Ctrl+F25", "Ctrl+F0", "Ctrl+Nope", "Ctrl+é"}) {
    EXPECT_FALSE(parse_accelerator(text)) << text;
  }
}

struct Builder {
  std::vector<std::shared_ptr<MenuNode>> made;
  int next = 0;
  MenuLookup lookup = [this](long long rid) {
    return rid >= 0 && rid < static_cast<long long>(made.size()) ? made[rid] : nullptr;
  };
  std::function<std::string()> ids = [this] { return "generated-" + std::to_string(next++); };

  Result<std::shared_ptr<MenuNode>, std::string> build(const nlohmann::json& description) {
    auto node = build_menu_node(description, lookup, ids);
    if (node) made.push_back(*node);
    return node;
  }
};

TEST(MenuModel, BuildsTheDescribedTree) {
  Builder b;
  auto file = b.build(nlohmann::json::parse(R"({"kind":"Submenu","options":{"text":"Fichier","items":[
      {"kind":"MenuItem","options":{"id":"new-project","text":"Nouveau projet","accelerator":"CmdOrCtrl+Shift+N"}},
      {"kind":"MenuItem","options":{"id":"export","text":"Exporter","enabled":false}},
      {"kind":"Predefined","options":{"item":"Separator"}},
      {"kind":"Predefined","options":{"item":"Undo"}},
      {"kind":"Predefined","options":{"item":"Quit","text":"Quitter"}}]}})"));
  ASSERT_TRUE(file) << file.error();
  const auto& items = (*file)->children;
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0]->id, "new-project");
  EXPECT_TRUE(items[0]->enabled);
  EXPECT_FALSE(items[0]->accelerator_is_label);
  EXPECT_FALSE(items[1]->enabled);
  EXPECT_FALSE(items[1]->accelerator);
  EXPECT_EQ(items[2]->predefined, PredefinedItem::Separator);
  // The field's own undo keeps its key: the menu only shows it.
  EXPECT_EQ(items[3]->predefined, PredefinedItem::Undo);
  EXPECT_TRUE(items[3]->accelerator_is_label);
  EXPECT_EQ(items[4]->text, "Quitter");
  EXPECT_FALSE(items[4]->accelerator_is_label);

  auto bar = b.build({{"kind", "Menu"}});
  ASSERT_TRUE(bar);
  EXPECT_TRUE((*bar)->id.starts_with("generated-"));  // an item without an id gets one
  ASSERT_TRUE(append_menu_items(**bar, nlohmann::json::parse(R"([{"rid":0}])"), b.lookup, b.ids));
  EXPECT_EQ((*bar)->children.at(0), *file);
}

// A bar described and built again is the same bar: every kind, key and flag.
TEST(MenuModel, ADescribedBarBuildsTheSameBar) {
  Builder b;
  auto bar = b.build(nlohmann::json::parse(R"({"kind":"Menu","options":{"id":"bar","items":[
      {"kind":"Submenu","options":{"id":"file","text":"Fichier","items":[
        {"kind":"MenuItem","options":{"id":"new-project","text":"Nouveau projet","accelerator":"CmdOrCtrl+Shift+N"}},
        {"kind":"MenuItem","options":{"id":"settings","text":"Réglages…","accelerator":"CmdOrCtrl+,"}},
        {"kind":"MenuItem","options":{"id":"zoom","text":"Zoom","accelerator":"Ctrl++"}},
        {"kind":"MenuItem","options":{"id":"focus","text":"Focus","accelerator":"Alt+Super+Enter"}},
        {"kind":"MenuItem","options":{"id":"help","text":"Aide","accelerator":"F1"}},
        {"kind":"MenuItem","options":{"id":"export","text":"Exporter","enabled":false}},
        {"kind":"Predefined","options":{"item":"Separator"}},
        {"kind":"Predefined","options":{"item":"Quit","text":"Quitter"}}]}},
      {"kind":"Submenu","options":{"text":"Édition","items":[{"kind":"Predefined","options":{"item":"SelectAll"}}]}}]}})"));
  ASSERT_TRUE(bar) << bar.error();
  auto description = describe_menu_node(**bar);
  auto again = b.build(description);
  ASSERT_TRUE(again) << again.error() << " " << description.dump();
  EXPECT_EQ(describe_menu_node(**again), description);
  const auto& file = (*again)->children.at(0)->children;
  EXPECT_EQ(file.at(1)->accelerator, (Accelerator{.ctrl = true, .key = "comma"}));
  EXPECT_EQ(file.at(2)->accelerator, (Accelerator{.ctrl = true, .key = "plus"}));
  EXPECT_EQ(file.at(3)->accelerator, (Accelerator{.alt = true, .super = true, .key = "Return"}));
  EXPECT_EQ(file.at(4)->accelerator, (Accelerator{.key = "F1"}));
  EXPECT_FALSE(file.at(5)->enabled);
  EXPECT_EQ(file.at(7)->predefined, PredefinedItem::Quit);
  EXPECT_EQ(file.at(7)->text, "Quitter");
  // The generated id of the second submenu is kept as it was.
  EXPECT_EQ((*again)->children.at(1)->id, (*bar)->children.at(1)->id);
}

TEST(MenuModel, RefusesBadDescriptionsWithoutChangingTheMenu) {
  Builder b;
  const char* refused[] = {
      R"({"kind":"MenuItem","options":{"id":"x"}})",                              // no text
      R"({"kind":"MenuItem","options":{"text":"x","enabled":"yes"}})",
      R"({"kind":"MenuItem","options":{"text":"x","accelerator":"Ctrl+Nope"}})",
      R"({"kind":"Predefined","options":{"item":"About"}})",
      R"({"kind":"Window","options":{}})",
      R"({"kind":"Submenu","options":{"text":"x","items":[{"rid":99}]}})",
      R"({"kind":"Submenu","options":{"text":"x","items":"none"}})",
      R"("Menu")",
  };
  for (const char* text : refused) EXPECT_FALSE(b.build(nlohmann::json::parse(text))) << text;

  auto outer = b.build(nlohmann::json::parse(R"({"kind":"Submenu","options":{"text":"a"}})"));
  auto inner = b.build(nlohmann::json::parse(R"({"kind":"Submenu","options":{"text":"b","items":[{"rid":0}]}})"));
  ASSERT_TRUE(outer && inner);
  // The outer menu inside its own child would have no end; the good first
  // item of a refused list is not kept either.
  auto cycle = nlohmann::json::parse(R"([{"kind":"MenuItem","options":{"text":"ok"}},{"rid":1}])");
  EXPECT_FALSE(append_menu_items(**outer, cycle, b.lookup, b.ids));
  EXPECT_TRUE((*outer)->children.empty());
  EXPECT_FALSE(append_menu_items(**outer, nlohmann::json::parse(R"([{"rid":0}])"), b.lookup, b.ids));
  auto item = b.build(nlohmann::json::parse(R"({"kind":"MenuItem","options":{"text":"leaf"}})"));
  EXPECT_FALSE(append_menu_items(**item, nlohmann::json::array(), b.lookup, b.ids));
}

}  // namespace
}  // namespace ombrail
