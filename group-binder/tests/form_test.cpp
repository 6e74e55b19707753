// Form recognition, reusable forms and composer drafts over plain node records, as a snapshot
// gives them: pre-order, each node with its children's elements.
#include <gtest/gtest.h>

#include "group-binder/form.h"
#include "group-binder/workbuddy.h"

namespace {

using binder::Node;
using binder::Snapshot;

// A node and what lies below it; flattened in pre-order with fresh element ids.
struct T {
  Node n;
  std::vector<T> kids;
};

T t(std::string role, std::vector<T> kids = {}) {
  T out;
  out.n.role = std::move(role);
  out.kids = std::move(kids);
  return out;
}
T titled(std::string role, std::string title, std::vector<T> kids = {}) {
  T out = t(std::move(role), std::move(kids));
  out.n.title = std::move(title);
  return out;
}
T described(std::string role, std::string description, std::vector<T> kids = {}) {
  T out = t(std::move(role), std::move(kids));
  out.n.description = std::move(description);
  return out;
}
T text(std::string value) {
  T out = t("AXStaticText");
  out.n.value = std::move(value);
  return out;
}
T field(std::string value, std::string placeholder, std::string description = "") {
  T out = t("AXTextField");
  out.n.value = std::move(value);
  out.n.placeholder = std::move(placeholder);
  out.n.description = std::move(description);
  return out;
}
T button(std::string title, std::optional<bool> enabled = std::nullopt) {
  T out = titled("AXButton", std::move(title));
  out.n.enabled = enabled;
  return out;
}

uint64_t flatten(const T& tree, Snapshot& out, uint64_t& next) {
  const uint64_t id = next++;
  size_t at = out.size();
  out.push_back(tree.n);
  out[at].element = platform::Element{nullptr, 610, id};
  std::vector<platform::Element> children;
  for (const auto& kid : tree.kids) children.push_back({nullptr, 610, flatten(kid, out, next)});
  out[at].children = children;
  return id;
}
Snapshot page(std::vector<T> top) {
  Snapshot out;
  uint64_t next = 1;
  flatten(t("AXWindow", {t("AXWebArea", std::move(top))}), out, next);
  return out;
}

// WorkBuddy's untouched form, with its hint texts.
std::vector<T> untouchedParts(std::string name = "") {
  return {text("新建分组"),
          described("AXButton", "关闭"),
          text("分组可用于整理你的任务列表，同一分组的任务共享关联的文件夹。"),
          field(std::move(name), "输入分组名称"),
          text("开启后，优先将生成的产物文件保存到关联文件夹中。"),
          button("关联电脑上的文件夹"),
          button("取消"),
          button("保存", false)};
}
T formWith(std::vector<T> parts) {
  return described("AXGroup", "新建分组", std::move(parts));
}

TEST(GroupForm, IsRecognisedOnlyWithANamedContainerHoldingFieldSaveAndCancel) {
  const T sidebar = t("AXGroup", {described("AXButton", "新建分组"), text("corvane")});
  struct Case {
    const char* what;
    std::vector<T> page;
    bool recognised;
    bool attach;
    std::string input;  // the name field's placeholder or description
  } cases[] = {
      {"WorkBuddy's form", {sidebar, formWith(untouchedParts())}, true, true, "输入分组名称"},
      {"an English dialog, field by its description",
       {titled("AXDialog", "Create group",
               {field("", "", "Group name"), button("Save"), button("Cancel"),
                button("Link a folder on your computer")})},
       true,
       true,
       "Group name"},
      {"a sheet is no form",
       {titled("AXSheet", "Create group",
               {field("", "Enter group name"), button("Save"), button("Cancel")})},
       false,
       false,
       ""},
      {"field found by its placeholder alone",
       {titled("AXGroup", "New group",
               {field("", "Enter group name"), button("Save"), button("Cancel")})},
       true,
       false,
       "Enter group name"},
      {"no cancel", {formWith({field("", "输入分组名称"), button("保存")})}, false, false, ""},
      {"no save", {formWith({field("", "输入分组名称"), button("取消")})}, false, false, ""},
      {"a field of another purpose",
       {formWith({field("", "搜索分组"), button("保存"), button("取消")})},
       false,
       false,
       ""},
      {"the heading alone names no container",
       {t("AXGroup",
          {text("新建分组"), field("", "输入分组名称"), button("保存"), button("取消")})},
       false,
       false,
       ""},
      {"save and cancel outside the container do not belong to it",
       {formWith({field("", "输入分组名称")}), button("保存"), button("取消")},
       false,
       false,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = binder::groupForm(page(c.page));
    ASSERT_EQ(form.has_value(), c.recognised);
    if (!form) continue;
    EXPECT_EQ(form->attach.has_value(), c.attach);
    EXPECT_EQ(form->input.role, "AXTextField");
    EXPECT_TRUE(form->input.placeholder == c.input || form->input.description == c.input);
    EXPECT_EQ(form->contents.front().element, form->root.element);
  }
}

TEST(GroupForm, ContentsAreTheContainerAndEverythingBelowIt) {
  Snapshot p = page({formWith(untouchedParts()), button("发送", false)});
  auto form = binder::groupForm(p);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->contents.size(), 9u);
  EXPECT_EQ(form->contents.back().title, "保存");
  EXPECT_EQ(form->save.enabled, false);
}

TEST(Reusable, OnlyAFormHoldingNothingButAtMostThisName) {
  auto with = [](std::vector<T> extra, std::string name = "") {
    std::vector<T> parts = untouchedParts(std::move(name));
    for (auto& e : extra) parts.push_back(std::move(e));
    return parts;
  };
  std::vector<T> noAttach = untouchedParts();
  noAttach.erase(noAttach.begin() + 5);
  struct Case {
    const char* what;
    std::vector<T> parts;
    bool reusable;
    std::string name = "设计 Design 2";
  } cases[] = {
      {"untouched", with({}), true},
      {"holding this name", with({}, "设计 Design 2"), true},
      {"holding it decomposed", with({}, "Cafe\u0301 设计"), true, "Caf\u00e9 设计"},
      {"holding another name", with({}, "周报"), false},
      {"without the link-folder button", noAttach, false},
      {"a chosen folder's path", with({text("/Users/a/Projects/site")}), false},
      {"a chosen folder's name", with({text("site")}), false},
      {"a hint after spaces and a line break",
       with({text("  \n分组可用于整理你的任务列表，还可以更多")}), true},
      {"the English hint", with({text("Groups can be used to organize your tasks.")}), true},
      {"known labels as texts", with({text(" 保存 "), text("Close"), text(" \n ")}), true},
      {"a second text field", with({field("", "备注")}), false},
      {"a button titled 更多", with({button("更多")}), false},
      {"a close button by its description", with({described("AXButton", "Close")}), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = binder::groupForm(page({formWith(c.parts)}));
    ASSERT_TRUE(form);
    EXPECT_EQ(binder::reusable(*form, c.name), c.reusable);
  }
}

TEST(ComposerHasDraft, TextAttachmentsOrAnEnabledSendButton) {
  auto area = [](std::string value, std::string placeholder) {
    T out = t("AXTextArea");
    out.n.value = std::move(value);
    out.n.placeholder = std::move(placeholder);
    return out;
  };
  auto send = [](std::optional<bool> enabled, std::string label = "发送") {
    T out = described("AXButton", std::move(label));
    out.n.enabled = enabled;
    return out;
  };
  const std::string hint = "今天帮你做些什么？@ 添加上下文，/调用技能与指令";
  struct Case {
    const char* what;
    std::vector<T> composer;
    bool draft;
  } cases[] = {
      {"empty, send disabled", {area("", hint), send(false)}, false},
      {"its own placeholder as value", {area(" 写点什么 \n", "写点什么"), send(false)}, false},
      {"the composer hint as value", {area(hint, "Ask anything"), send(std::nullopt)}, false},
      {"only blanks and zero-width characters", {area(" \u200B\uFEFF\n\t", "")}, false},
      {"typed text", {area("帮我整理 README", hint), send(false)}, true},
      {"an enabled send button over an empty area", {area("", hint), send(true)}, true},
      {"an enabled Send message button", {area("", hint), send(true, "Send message")}, true},
      {"send enabled state unknown", {area("", hint), send(std::nullopt)}, false},
      {"an enabled look-alike", {area("", hint), send(true, "发送反馈")}, false},
      {"an attachment by description",
       {area("", hint), described("AXButton", "Remove attachment report.pdf")},
       true},
      {"an image attachment by title", {area("", hint), button("移除图片 1")}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(binder::composerHasDraft(page({t("AXGroup", c.composer)})), c.draft);
  }
}

TEST(Labels, StaticTextValuesCountTitlesAndDescriptionsAlways) {
  Snapshot p = page({t("AXButton"), text("保存"), button("Save")});
  p[2].value = "保存";  // a button whose value alone says 保存
  EXPECT_FALSE(p[2].labelled({"保存"}));
  EXPECT_TRUE(p[3].labelled({"保存"}));
  EXPECT_EQ(binder::labelled(p, {"AXButton", "AXStaticText"}, {"保存"}), &p[3]);
  EXPECT_EQ(binder::labelled(p, {"AXButton"}, {"保存"}), nullptr);
  EXPECT_TRUE(binder::sameName("Cafe\u0301", "Caf\u00e9"));
  EXPECT_FALSE(binder::sameName("Save", "save"));
  EXPECT_FALSE(binder::sameName("Save ", "Save"));
}

TEST(MenuEntries, NameAGroupExactlyAndNeverAsAnExcludedLabel) {
  Node radio;
  radio.role = "AXMenuItemRadio";
  radio.title = "Caf\u00e9";
  EXPECT_TRUE(binder::namesGroup(radio, "Caf\u00e9", {}));
  EXPECT_FALSE(binder::namesGroup(radio, "Cafe\u0301", {}));  // the menu match is exact
  radio.title = "选择本地文件夹";
  EXPECT_FALSE(binder::namesGroup(radio, "选择本地文件夹", binder::kFolderMenuLabels));
  Node row;
  row.role = "AXRow";
  row.description = "corvane";
  EXPECT_FALSE(binder::namesGroup(row, "corvane", {}));
}

}  // namespace
