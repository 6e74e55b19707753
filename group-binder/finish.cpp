// Saves the new-group form once it shows the name and the chosen folder, waits for it to close,
// and then tries to see the new group in the group menu. Saving is the last step that can fail.
#include <algorithm>

#include "group-binder/interaction_error.h"
#include "group-binder/messages.h"
#include "group-binder/workbuddy.h"
#include "platform/bundle.h"

namespace binder {

namespace {

constexpr double kReadyTimeout = 8;
constexpr double kClosedTimeout = 8;
constexpr double kFinishSelectorTimeout = 4;
constexpr double kFinishMenuTimeout = 5;

// The folder as the form may show it: its path and its own name, as given and with symbolic
// links resolved (the open panel hands WorkBuddy the folder a link leads to).
std::vector<std::string> folderTexts(const std::string& root) {
  std::vector<std::string> texts = {root, platform::lastPathComponent(root)};
  if (auto resolved = platform::canonicalPath(root)) {
    texts.push_back(*resolved);
    texts.push_back(platform::lastPathComponent(*resolved));
  }
  return texts;
}

// The folder is shown where the form shows a chosen folder: in a text that is none of the form's
// own (a folder named like the form's heading is not shown by the heading).
bool showsFolder(const GroupForm& form, const std::vector<std::string>& folder) {
  return std::any_of(form.contents.begin(), form.contents.end(), [&](const Node& n) {
    return n.role == "AXStaticText" && !isOwnText(n.value) &&
           std::any_of(folder.begin(), folder.end(),
                       [&](const std::string& text) { return sameName(n.value, text); });
  });
}

}  // namespace

std::string WorkBuddy::finish(const std::string& name, const std::string& root,
                              Snapshot current) const {
  const std::vector<std::string> folder = folderTexts(root);
  std::optional<Snapshot> first = std::move(current);
  auto ready =
      waitFor(desktop, kReadyTimeout,
              "the new-group dialog showing the name and the folder, its save button enabled",
              [&]() -> std::optional<GroupForm> {
                auto shown = groupForm(first ? std::move(*first) : page());
                first.reset();
                if (!shown || !sameName(shown->input.value, name) || shown->save.enabled != true ||
                    !showsFolder(*shown, folder))
                  return std::nullopt;
                return shown;
              });
  if (!ready) fail(kFormNotReady);
  press(ready->save, kSaveRefused);

  std::optional<Snapshot> closed = waitFor(desktop, kClosedTimeout, "the new-group dialog closed",
                                           [&]() -> std::optional<Snapshot> {
                                             Snapshot fresh = page();
                                             if (groupForm(fresh)) return std::nullopt;
                                             return fresh;
                                           });
  if (!closed) fail(kFormStillShown);

  // The group exists now: whatever happens next only decides between the two words.
  try {
    auto selector = waitFor(desktop, kFinishSelectorTimeout, "the group selector of the task page",
                            [&]() -> std::optional<Node> {
                              // The page that showed the form closed is the first one looked at.
                              Snapshot looked = closed ? std::move(*closed) : page();
                              closed.reset();
                              return groupSelector(looked);
                            });
    if (!selector) return "submitted";
    press(*selector, kCannotCheckMenu);
    auto menu = waitFor(desktop, kFinishMenuTimeout, "the group menu", [&] { return groupMenu(); });
    if (!menu) return "submitted";
    std::vector<std::string> excluded = kCreateLabels;
    excluded.insert(excluded.end(), kFolderMenuLabels.begin(), kFolderMenuLabels.end());
    const bool seen = std::any_of(menu->begin(), menu->end(),
                                  [&](const Node& n) { return namesGroup(n, name, excluded); });
    try {
      press(*selector, kCannotCloseMenu);
    } catch (const InteractionError&) {
      // The menu stays open; the answer is known already.
    }
    return seen ? "confirmed" : "submitted";
  } catch (const InteractionError&) {
    return "submitted";
  }
}

}  // namespace binder
