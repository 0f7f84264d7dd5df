/*
 * Follows links from program arguments to the page. A second launch hands over its arguments: the
 * window is focused, then each accepted link is emitted as a "deep-link" event, in order. The
 * program's own arguments go through starting_links instead, which returns the links as JSON. A
 * recording shell stands in for the real one, so the tests compare exact call sequences.
 */
#include "instance/deep_links.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ombrail {
namespace {

// Records the shell calls in order.
class RecordingShell : public DeepLinkShell {
 public:
  std::vector<std::string> calls;
  void focus_main_window() override { calls.push_back("focus"); }
  void emit_event(std::string_view event, const nlohmann::json& payload) override {
    calls.push_back(std::string(event) + " " + payload.dump());
  }
};

TEST(ForwardInstanceArgs, FocusFirstThenOneEventPerLinkInOrder) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {{"/usr/bin/ombrail"}, {"focus"}},
      {{}, {"focus"}},
      {{"/usr/bin/ombrail", "--minimized", "ombrail://auth?token=1", "https://example.org", "ombrail://project/2"},
       {"focus", R"(deep-link "ombrail://auth?token=1")", R"(deep-link "ombrail://project/2")"}},
      {{"/usr/bin/ombrail", "OMBRAIL://Auth?Token=A%2F"}, {"focus", R"(deep-link "OMBRAIL://Auth?Token=A%2F")"}},
      {{"/usr/bin/ombrail", "ombrail://", "ombrail://a\nb"}, {"focus"}},
      {{"ombrail://not-the-program-path"}, {"focus"}},
      {{"/usr/bin/ombrail", "ombrail://p/\"été\"\\"}, {"focus", R"(deep-link "ombrail://p/\"été\"\\")"}},
  };
  for (const auto& c : cases) {
    RecordingShell shell;
    on_second_instance(shell, c.arguments, "/home/someone");
    EXPECT_EQ(shell.calls, c.calls);
  }
}

// A direct call filters as well: the mailto link produces no event.
TEST(EmitDeepLink, ChecksTheLinkAgain) {
  RecordingShell shell;
  emit_deep_link(shell, "mailto:x@example.org");
  emit_deep_link(shell, "ombrail://x");
  EXPECT_EQ(shell.calls, std::vector<std::string>{R"(deep-link "ombrail://x")"});
}

TEST(StartingLinks, LinksOfTheProgramsOwnArguments) {
  // Without links the result is null, not an empty array.
  EXPECT_EQ(starting_links({"/usr/bin/ombrail"}).dump(), "null");
  EXPECT_EQ(starting_links({"/usr/bin/ombrail", "--flag", "https://x.org"}).dump(), "null");
  EXPECT_EQ(starting_links({"/usr/bin/ombrail", "ombrail://a", "x", "OMBRAIL://b"}).dump(),
            R"(["ombrail://a","OMBRAIL://b"])");
}

}  // namespace
}  // namespace ombrail
