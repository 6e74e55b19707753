// Pictures of the screen: frames and labels where the model has them, nothing hidden drawn,
// windows in stacking order, focus, pointer and the acted element marked.
#include <gtest/gtest.h>

#include "simdesk/picture.h"
#include "tests/support/scene.h"
#include "tests/support/svg.h"

namespace {

using namespace simdesk;
using testsupport::readSvg;
using testsupport::SimDesk;
using testsupport::SvgTag;
using testsupport::svgTags;

// WorkBuddy in front with a sheet, an open app-level menu and a minimized second window; a
// second copy of the page behind it in TRAE's window, partly covered.
Scene twoClients() {
  // Frames are screen coordinates, not offsets from the parent: newTask sits in a web area that
  // starts at y 28, yet it is expected in the picture at its own (20, 40). The tests below repeat
  // these numbers, so moving an element here means changing their tables as well.
  Scene s;
  s.add(
       app("wb", "com.tencent.workbuddy.mac", "WorkBuddy.app")
           .chrome()
           .win(window("WorkBuddy", "wbMain")
                    .frame(0, 0, 800, 600)
                    .kids({node("AXWebArea", "web")
                               .frame(0, 28, 800, 572)
                               .kids({
                                   node("AXButton", "newTask")
                                       .title("新建任务")
                                       .frame(20, 40, 120, 30),
                                   node("AXTextField", "name")
                                       .placeholder("任务名称")
                                       .frame(20, 80, 300, 24)
                                       .focus(),
                                   node("AXCheckBox", "remember")
                                       .title("Remember")
                                       .value(1.0)
                                       .frame(20, 110, 120, 20),
                                   node("AXStaticText", "toast")
                                       .value("Saved")
                                       .frame(600, 40, 100, 20)
                                       .hide(),
                                   node("AXGroup", "drawer")
                                       .frame(500, 100, 200, 300)
                                       .hide()
                                       .kids({node("AXButton", "drawerClose")
                                                  .title("Close")
                                                  .frame(510, 110, 80, 24)}),
                                   node("AXGroup", "plain")
                                       .kids({node("AXLink", "docs")
                                                  .title("Docs")
                                                  .frame(20, 140, 60, 20)}),
                               }),
                           node("AXSheet", "sheet")
                               .frame(200, 28, 400, 200)
                               .kids({node("AXButton", "sheetOk")
                                          .title("OK")
                                          .frame(500, 190, 80, 24)})}))
           .win(window("Archive", "wbArchive")
                    .frame(50, 50, 300, 300)
                    .set("AXMinimized", true)
                    .kids({node("AXButton", "archived").title("Old").frame(60, 60, 50, 20)}))
           .menu(node("AXMenu", "ctx")
                     .frame(150, 45, 160, 60)
                     .kids({node("AXMenuItem", "ctxRename").title("重命名").frame(150, 45, 160, 22),
                            node("AXMenuItem", "ctxDelete")
                                .title("Delete")
                                .frame(150, 67, 160, 22)
                                .enabled(false)})))
      .add(app("trae", "cn.trae.app", "TRAE.app")
               .win(window("TRAE", "traeMain")
                        .frame(100, 100, 700, 500)
                        .kids({node("AXButton", "traeNew")
                                   .title("新建任务")
                                   .frame(120, 140, 120, 30)})));
  // The front app decides the stacking. wb is added first but is in front, so trae's window has to
  // come out underneath it.
  s.front = "wb";
  s.pointer = {300, 200};
  return s;
}

// Gives nothing when no rectangle has the key and also when several have it, so a result proves
// that the element was drawn exactly once.
std::optional<SvgTag> rectOf(const std::vector<SvgTag>& tags, const std::string& key) {
  auto found = svgTags(tags, "rect", "data-key", key);
  if (found.size() != 1) return std::nullopt;
  return found[0];
}

TEST(Picture, FramesAndLabelsStandWhereTheSceneSaysTheyAre) {
  SimDesk sim(twoClients());
  ASSERT_TRUE(sim.ok()) << sim.error();
  // The picture goes through its text form: the screen is written as SVG and read back into a flat
  // list of tags, so the checks see what a viewer of the SVG would get.
  auto tags = readSvg(svg(sim.desk.screen()));
  struct Case {
    std::string key;
    Rect frame;
    std::string label;  // "" : no text drawn
    // Compared only when a label is expected, so the sheet's row can leave it empty.
    std::string textClass;
  };
  // The rows cover the different sources of a label. A window shows its title with a class of its
  // own, an empty text field falls back to its placeholder, and a check box puts its state before
  // the title, so value 1.0 with "Remember" becomes "[x] Remember". The sheet has no title and so
  // gets a frame but no text.
  const Case cases[] = {
      {"wbMain", {0, 0, 800, 600}, "WorkBuddy", "title"},
      {"newTask", {20, 40, 120, 30}, "新建任务", "label"},  // inside a gated web area
      {"name", {20, 80, 300, 24}, "任务名称", "placeholder"},
      {"remember", {20, 110, 120, 20}, "[x] Remember", "label"},
      {"docs", {20, 140, 60, 20}, "Docs", "label"},  // in a group without a frame
      {"sheet", {200, 28, 400, 200}, "", ""},
      {"ctxRename", {150, 45, 160, 22}, "重命名", "label"},
      {"traeNew", {120, 140, 120, 30}, "新建任务", "label"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    auto r = rectOf(tags, c.key);
    // An assertion that fails here ends the whole test, not just this row; the rows after it are
    // then not checked.
    ASSERT_TRUE(r);
    // Compared exactly, since the picture uses the scene's coordinates without scaling or shifting
    // them.
    EXPECT_EQ(r->number("x"), c.frame.x);
    EXPECT_EQ(r->number("y"), c.frame.y);
    EXPECT_EQ(r->number("width"), c.frame.width);
    EXPECT_EQ(r->number("height"), c.frame.height);
    auto texts = svgTags(tags, "text", "data-key", c.key);
    if (c.label.empty()) {
      EXPECT_TRUE(texts.empty());
      continue;
    }
    // Exactly one text is required before the first one is read below; a label drawn twice fails
    // here.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, c.label);
    EXPECT_EQ(texts[0].attr("class"), c.textClass);
    // Only the bounds are fixed, so padding and font size can change. For newTask the text must
    // start at x 20 or further right, and its y may be at most 40 + 30 = 70.
    EXPECT_GE(texts[0].number("x"), c.frame.x);
    EXPECT_LE(texts[0].number("y"), c.frame.y + c.frame.height);
  }
  // Searched as a part of the class attribute, because the rectangle may carry other classes next
  // to "disabled".
  EXPECT_NE(rectOf(tags, "ctxDelete")->attr("class").find("disabled"), std::string::npos);
}

TEST(Picture, HiddenElementsMinimizedWindowsAndHiddenAppsAreNotDrawn) {
  SimDesk sim(twoClients());
  ASSERT_TRUE(sim.ok()) << sim.error();
  // The raw text is searched here instead of the tags, so a key on any kind of tag counts as
  // drawn, not just one on a rectangle.
  std::string before = svg(sim.desk.screen());
  // drawerClose and archived are not hidden themselves. They have to disappear because the group
  // or the window around them is not shown.
  for (const char* key : {"toast", "drawer", "drawerClose", "wbArchive", "archived"})
    EXPECT_EQ(before.find("data-key=\"" + std::string(key) + "\""), std::string::npos) << key;
  // The toast's text is looked for separately, which would catch a label drawn without its key.
  EXPECT_EQ(before.find("Saved"), std::string::npos);

  // Shown again, they are drawn; a menu that closes and an app that hides are gone.
  ASSERT_TRUE(sim.desk.show("toast"));
  // Only the menu is hidden; ctxRename is checked below because it has to go with its parent.
  ASSERT_TRUE(sim.desk.hide("ctx"));
  // Minimizing the window is enough to take traeNew out of the picture, although the button itself
  // is not changed.
  ASSERT_TRUE(sim.desk.set("traeMain", "AXMinimized", true));
  // The picture has to be made again after the changes, since the earlier string is a snapshot.
  auto tags = readSvg(svg(sim.desk.screen()));
  EXPECT_TRUE(rectOf(tags, "toast"));
  EXPECT_FALSE(rectOf(tags, "ctxRename"));
  EXPECT_FALSE(rectOf(tags, "traeNew"));
}

TEST(Picture, WindowsAndMenusAreDrawnInStackingOrder) {
  SimDesk sim(twoClients());
  ASSERT_TRUE(sim.ok()) << sim.error();
  // SVG paints later tags over earlier ones, so a tag's position in the document is its place in
  // the stack: the larger index is nearer to the viewer.
  auto index = [](const std::vector<SvgTag>& tags, const std::string& key) {
    auto r = rectOf(tags, key);
    // A key that is not drawn gives npos, which the last two checks of this test use to tell a
    // drawn window from an absent one.
    return r ? r->index : std::string::npos;
  };
  auto tags = readSvg(svg(sim.desk.screen()));
  // Back to front: TRAE's window, WorkBuddy's window, its content, its sheet, its menu.
  EXPECT_LT(index(tags, "traeMain"), index(tags, "wbMain"));
  // newTask stands for the web area's content and sheetOk for the sheet's. Comparing an element
  // inside one layer with the start of the next shows that the layers do not interleave there.
  EXPECT_LT(index(tags, "newTask"), index(tags, "sheet"));
  EXPECT_LT(index(tags, "sheetOk"), index(tags, "ctx"));
  auto front = svgTags(tags, "g", "data-front", "true");
  ASSERT_FALSE(front.empty());
  EXPECT_EQ(front[0].attr("data-app"), "wb");

  // Once trae is activated, its window must also pass wb's open menu. A menu is stacked with its
  // own app and does not float above the other apps.
  sim.desk.userActivate(*sim.desk.pidOf("trae"));
  tags = readSvg(svg(sim.desk.screen()));
  EXPECT_GT(index(tags, "traeMain"), index(tags, "ctx"));

  // One app's picture holds only its windows.
  tags = readSvg(svg(sim.desk.screen(*sim.desk.pidOf("trae"))));
  // Checked first so that an empty picture cannot pass for one that merely leaves out the other
  // app's window.
  EXPECT_NE(index(tags, "traeMain"), std::string::npos);
  EXPECT_EQ(index(tags, "wbMain"), std::string::npos);
}

TEST(Picture, FocusPointerAndMarkAreDrawn) {
  SimDesk sim(twoClients());
  ASSERT_TRUE(sim.ok()) << sim.error();
  // Gives an empty string unless exactly one focus rectangle is drawn. That rectangle is matched
  // by the element's numeric id, not by the scene key, so the expected value comes from find().
  auto focusOf = [&](const std::string& picture) {
    auto focus = svgTags(readSvg(picture), "rect", "class", "focus");
    return focus.size() == 1 ? focus[0].attr("data-id") : "";
  };
  EXPECT_EQ(focusOf(svg(sim.desk.screen())), std::to_string(*sim.desk.find("name")));
  ASSERT_TRUE(sim.desk.focus("traeNew"));  // every app has its own focused element
  // Focusing traeNew leaves the focus of "name" in place, so two rectangles are expected. They are
  // counted directly because focusOf accepts only one.
  EXPECT_EQ(svgTags(readSvg(svg(sim.desk.screen())), "rect", "class", "focus").size(), 2u);

  // The half pixel shows that the pointer's position is written without rounding.
  sim.desk.userMovePointer({410.5, 77});
  // The mark is passed in by the caller and is not part of the desktop's state. Its frame repeats
  // that of newTask, and its point lies inside that frame.
  Mark mark{Rect{20, 40, 120, 30}, platform::Point{80, 55}};
  auto tags = readSvg(svg(sim.desk.screen(), mark));
  auto pointer = svgTags(tags, "polygon", "class", "pointer");
  ASSERT_EQ(pointer.size(), 1u);
  // The first corner of the polygon is the pointer's exact position. The space at the end is part
  // of the comparison, so "77" cannot match the start of a longer number such as 77.5.
  EXPECT_EQ(pointer[0].attr("points").substr(0, 9), "410.5,77 ");
  auto marked = svgTags(tags, "rect", "class", "mark");
  ASSERT_EQ(marked.size(), 1u);
  // The mark stands 3 px outside the frame on each side: x is 20 - 3 = 17 and the width is 120 + 2
  // * 3 = 126.
  EXPECT_EQ(marked[0].number("x"), 17);  // around the element's frame
  EXPECT_EQ(marked[0].number("width"), 126);
  auto point = svgTags(tags, "circle", "class", "mark-point");
  ASSERT_EQ(point.size(), 1u);
  EXPECT_EQ(point[0].number("cx"), 80);
  EXPECT_EQ(point[0].number("cy"), 55);
  // The menu is the topmost layer of the front app, as the stacking test shows, so a mark drawn
  // after it lies over the windows too.
  EXPECT_GT(marked[0].index, rectOf(tags, "ctx")->index);  // over every window
}

TEST(Picture, LabelsAreEscapedAndCutToTheirFrame) {
  Scene s;
  s.add(
      app("c", "com.example.c", "C.app")
          .win(window("W", "w")
                   .frame(0, 0, 400, 300)
                   .kids(
                       {node("AXButton", "markup").title("<b> & \"x\"").frame(10, 10, 200, 24),
                        node("AXStaticText", "long")
                            .value("一二三四五六七八九十")
                            .frame(10, 40, 68, 20),
                        node("AXStaticText", "lines").value("first\nsecond").frame(10, 70, 200, 20),
                        node("AXStaticText", "broken")
                            .value(std::string("a\xff"
                                               "b\x01"
                                               "c"))
                            .frame(10, 100, 200, 20)})));
  SimDesk sim(s);
  ASSERT_TRUE(sim.ok()) << sim.error();
  // The text is kept as well as the tags, because the last check compares whole pictures byte by
  // byte.
  std::string picture = svg(sim.desk.screen());
  auto tags = readSvg(picture);
  auto textOf = [&](const std::string& key) {
    auto t = svgTags(tags, "text", "data-key", key);
    return t.size() == 1 ? t[0].text : "<none>";
  };
  // The reader does not decode entities, so the expected text holds them as written. Quotes need
  // no escape in text content, only inside attributes.
  EXPECT_EQ(textOf("markup"), "&lt;b&gt; &amp; \"x\"");
  EXPECT_EQ(textOf("long"), "一二三四五…");  // 60 px of a 68 px frame, less the padding
  // A label is a single line, so everything from the line break on is dropped.
  EXPECT_EQ(textOf("lines"), "first");
  // Byte 0xFF is never valid in UTF-8 and becomes U+FFFD, whose three bytes are EF BF BD; the
  // control character 0x01 is not allowed in XML and becomes a space. The literal is split because
  // "b" is a hex digit and would otherwise be read as part of the escape before it.
  EXPECT_EQ(textOf("broken"),
            "a\xEF\xBF\xBD"
            "b c");
  EXPECT_EQ(svg(sim.desk.screen()), picture);  // the same screen, the same bytes
}

}  // namespace
