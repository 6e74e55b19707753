// folder-enlister's usage text (`folder-enlister --help`).
#pragma once

#include <string_view>

namespace enlister {

inline constexpr std::string_view kUsageText =
    R"usage(usage: folder-enlister prepare|finish QWEN.app FOLDER
       folder-enlister probe QWEN.app [FOLDER]
       folder-enlister --help

Adds a local folder to Qwen's (千问) local mode, in two runs around Qwen's open panel:
  prepare  switches Qwen to local mode, checks that no project of the folder's name is listed,
           chooses the new-project menu's "从本地目录选择" and waits for the open panel; prints
           "picker"
  finish   looks for the folder's project in the local list for up to 5 s; prints "confirmed"
           (listed) or "submitted" (not seen); it presses nothing

Arguments:
  QWEN.app  the running Qwen's application bundle
  FOLDER    the project folder, an absolute path; its last component is the project's name

Exit status:
  0  the result word on standard output
  1  one sentence for the user on standard error; a wrong call, like a Qwen not running from
     QWEN.app, is "没有找到选定的千问客户端。"

Environment:
  SIMDESK_SOCKET  the socket of a served simulated desktop (simdesk serve)

Example (against `simdesk serve scenes/qwen-main.json --bundles /tmp/bundles ...`):
  folder-enlister prepare /tmp/bundles/千问.app /tmp/notes
  panel-pilot /tmp/bundles/千问.app /tmp/notes adapter
  folder-enlister finish /tmp/bundles/千问.app /tmp/notes
)usage";

}  // namespace enlister
