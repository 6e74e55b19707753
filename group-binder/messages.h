// Every user-facing sentence of group-binder, each with the condition it reports.
#pragma once

namespace binder {

// The command line is not verb, two absolute paths and a name.
inline constexpr const char* kInvalidArguments = "WorkBuddy 接入参数无效。";
// No WorkBuddy runs from the given bundle.
inline constexpr const char* kNotRunning = "未找到正在运行的 WorkBuddy 客户端。";
// Accessibility is not granted.
inline constexpr const char* kNotTrusted =
    "请在系统设置的「辅助功能」里允许Corvane控制 WorkBuddy。";
// No web area in the window.
inline constexpr const char* kNoTaskPage = "WorkBuddy 没有显示任务页面，请先打开客户端并完成登录。";
// finish: no web area because WorkBuddy's open panel is still up (the folder not chosen yet, or
// left in it for the user to confirm).
inline constexpr const char* kPanelStillOpen =
    "WorkBuddy 仍显示文件夹选择窗口，请先完成或取消，再重试。";
// Another application is in front.
inline constexpr const char* kNotFront = "WorkBuddy 窗口已切换，请回到Corvane重试。";
// The client process ended.
inline constexpr const char* kQuit = "WorkBuddy 已退出。";
// The window holds more elements than a snapshot reads.
inline constexpr const char* kPageChanging = "WorkBuddy 页面正在变化，请等它加载好后重试。";
// An open form holds something of the user's.
inline constexpr const char* kFilledForm = "WorkBuddy 有已填写的其他分组资料，请先保存或取消。";
// The empty form's cancel button cannot be pressed.
inline constexpr const char* kCannotCancelForm = "无法从当前空分组表单继续。";
// The cancelled form still shows.
inline constexpr const char* kOldFormOpen = "WorkBuddy 尚未关闭旧的分组表单。";
// A sheet or dialog is open, or WorkBuddy's open panel.
inline constexpr const char* kOtherDialog = "WorkBuddy 已经打开了另一个对话框，请处理后重试。";
// The composer holds a draft.
inline constexpr const char* kDraft = "WorkBuddy 有未发送的内容，请先处理草稿后重试。";
// A group of this name exists.
inline constexpr const char* kSameName = "WorkBuddy 中已有同名分组，请核对关联的文件夹。";
// The sidebar-expand button cannot be pressed.
inline constexpr const char* kCannotExpandSidebar = "WorkBuddy 未能展开侧边栏。";
// No new-task entry.
inline constexpr const char* kNoNewTask = "未找到 WorkBuddy 侧边栏的「新建任务」。";
// The new-task entry cannot be pressed.
inline constexpr const char* kCannotOpenNewTask = "WorkBuddy 未能打开「新建任务」。";
// The new task's composer holds a draft.
inline constexpr const char* kNewTaskDraft = "WorkBuddy 新建任务中有未发送的内容，已保留草稿。";
// No group selector on the new task.
inline constexpr const char* kNoSelector = "已打开 WorkBuddy 新建任务，未找到「选择分组」。";
// The group selector cannot be pressed.
inline constexpr const char* kSelectorUnavailable = "WorkBuddy 的「选择分组」入口当前不可用。";
// No group menu, or no create item in it.
inline constexpr const char* kNoGroupMenu = "没有找到 WorkBuddy 的分组选择菜单。";
// Closing the menu again (never shown: that failure is ignored).
inline constexpr const char* kCannotCloseMenu = "无法关闭分组选择菜单。";
// The create item cannot be pressed.
inline constexpr const char* kCreateRefused = "WorkBuddy 未响应新建分组操作。";
// No empty form with a link-folder button.
inline constexpr const char* kNoEmptyForm = "WorkBuddy 没有显示可填写的新建分组表单。";
// The named form shows no link-folder button.
inline constexpr const char* kNoAttachButton = "WorkBuddy 尚未显示关联文件夹按钮。";
// The link-folder button cannot be pressed.
inline constexpr const char* kAttachRefused = "没有找到 WorkBuddy 的「关联电脑上的文件夹」按钮。";
// The name field already holds text.
inline constexpr const char* kNameHoldsText = "WorkBuddy 的分组名称已有内容，已保留。";
// The name field belongs to no client of ours.
inline constexpr const char* kFieldChanged = "WorkBuddy 的名称输入框已发生变化。";
// The name was not accepted, or typing is not safe.
inline constexpr const char* kNameNotConfirmed =
    "WorkBuddy 尚未确认分组名称，已保留表单，请稍后重试。";
// Keyboard events cannot be made.
inline constexpr const char* kCannotType = "无法在 WorkBuddy 中输入分组名称。";
// The form does not show name, folder and an enabled save.
inline constexpr const char* kFormNotReady =
    "WorkBuddy 尚未显示对应的分组名称和所选目录，已保留草稿。";
// The save button cannot be pressed.
inline constexpr const char* kSaveRefused = "WorkBuddy 没有接受保存分组操作。";
// The form stays after saving.
inline constexpr const char* kFormStillShown = "WorkBuddy 仍显示分组表单，请查看保存提示。";
// Opening the menu to confirm (never shown: it gives "submitted").
inline constexpr const char* kCannotCheckMenu = "已提交分组，但未能展开分组列表核对。";

}  // namespace binder
