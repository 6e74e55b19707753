#include "group-binder/form.h"

#include <algorithm>

#include "platform/text.h"

namespace binder {

const std::vector<std::string> kCreateLabels = {"新建分组", "New group", "New Group",
                                                "Create group"};
const std::vector<std::string> kAttachLabels = {"关联电脑上的文件夹",
                                                "Link a folder on your computer"};

namespace {

const std::vector<std::string> kFormRoles = {"AXGroup", "AXDialog"};
const std::vector<std::string> kNameLabels = {"分组名称", "Group name"};
const std::vector<std::string> kNamePlaceholders = {"输入分组名称", "Enter group name"};
const std::vector<std::string> kSaveLabels = {"保存", "Save"};
const std::vector<std::string> kCancelLabels = {"取消", "Cancel"};
const std::vector<std::string> kExtraKnownLabels = {"保存",   "Save", "取消",
                                                    "Cancel", "关闭", "Close"};
const std::vector<std::string> kSendLabels = {"发送", "发送消息", "Send", "Send message"};
const std::vector<std::string> kAttachmentRemoval = {"移除附件", "删除附件", "移除文件", "移除图片",
                                                     "Remove attachment"};
constexpr const char* kComposerPlaceholder = "今天帮你做些什么？@ 添加上下文，/调用技能与指令";

// The texts an untouched form shows besides its labels.
bool isHint(const std::string& text) {
  return text.starts_with("分组可用于整理你的任务列表") ||
         text.find("优先将生成的产物文件保存到关联文件夹") != std::string::npos ||
         text.starts_with("Groups can be used to organize");
}

std::vector<std::string> knownLabels() {
  std::vector<std::string> out = kCreateLabels;
  out.insert(out.end(), kAttachLabels.begin(), kAttachLabels.end());
  out.insert(out.end(), kExtraKnownLabels.begin(), kExtraKnownLabels.end());
  return out;
}

// Trimmed of white space, line breaks and the zero-width characters editors leave behind.
std::string blankTrimmed(const std::string& text) {
  return platform::trim(text, U"\uFEFF\u200B");
}

bool beginsWithAny(const std::string& text, const std::vector<std::string>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](const std::string& p) { return text.starts_with(p); });
}

}  // namespace

std::optional<GroupForm> groupForm(const Snapshot& page) {
  const Node* root = labelled(page, kFormRoles, kCreateLabels);
  if (!root) return std::nullopt;
  Snapshot contents = subtree(page, *root);
  auto input = std::find_if(contents.begin(), contents.end(), [](const Node& n) {
    return n.role == "AXTextField" &&
           (among(n.title, kNameLabels) || among(n.description, kNameLabels) ||
            among(n.placeholder, kNamePlaceholders));
  });
  if (input == contents.end()) return std::nullopt;
  const Node* save = labelled(contents, {"AXButton"}, kSaveLabels);
  if (!save) return std::nullopt;
  const Node* cancel = labelled(contents, {"AXButton"}, kCancelLabels);
  if (!cancel) return std::nullopt;
  const Node* attach = labelled(contents, {"AXButton"}, kAttachLabels);
  GroupForm form{*root, {}, *input, *save, *cancel, std::nullopt};
  if (attach) form.attach = *attach;
  form.contents = std::move(contents);
  return form;
}

bool isOwnText(const std::string& value) {
  static const std::vector<std::string> known = knownLabels();
  const std::string text = platform::trim(value);
  return text.empty() || among(text, known) || isHint(text);
}

bool reusable(const GroupForm& form, const std::string& name) {
  if (!form.input.value.empty() && !sameName(form.input.value, name)) return false;
  if (!form.attach) return false;
  static const std::vector<std::string> known = knownLabels();
  for (const auto& n : form.contents) {
    if (n.role == "AXTextField" && !(n.element == form.input.element)) return false;
    if (n.role == "AXButton" && !n.labelled(known)) return false;
    if (n.role == "AXStaticText" && !isOwnText(n.value)) return false;
  }
  return true;
}

bool composerHasDraft(const Snapshot& page) {
  for (const auto& n : page) {
    if (n.role == "AXTextArea") {
      const std::string text = blankTrimmed(n.value);
      if (!text.empty() && text != blankTrimmed(n.placeholder) && text != kComposerPlaceholder)
        return true;
    } else if (n.role == "AXButton") {
      if (n.enabled == true && (among(n.title, kSendLabels) || among(n.description, kSendLabels)))
        return true;
      if (beginsWithAny(n.title, kAttachmentRemoval) ||
          beginsWithAny(n.description, kAttachmentRemoval))
        return true;
    }
  }
  return false;
}

}  // namespace binder
