#include "pruner/codex.h"

#include "platform/client.h"
#include "pruner/failure.h"

namespace pruner {

platform::RunningApp genuineCodex(platform::Platform& desktop) {
  auto running = desktop.runningApplications(platform::kCodexIdentifier);
  if (running.size() != 1) fail("需要一个正在运行的本机 Codex 桌面应用。");
  const platform::RunningApp& codex = running.front();
  int32_t verdict = desktop.checkSignature(codex.pid, kCodexRequirement);
  if (verdict == kRequirementInvalid || verdict == kRequirementUnsupported)
    fail("无法校验 Codex 的应用签名。");
  if (verdict != 0) fail("正在运行的应用没有匹配的 Codex 官方签名。");
  return codex;
}

platform::Element codexApplication(platform::Platform& desktop, const platform::RunningApp& codex) {
  if (codex.pid <= 0) fail("无法读取 Codex 桌面窗口。");
  // Electron builds its accessibility tree only for clients that ask; the answer is not needed.
  return platform::attach(desktop, codex.pid, kMessagingTimeout,
                          platform::ManualAccessibility::Enable);
}

}  // namespace pruner
