// panel-pilot's usage text (`panel-pilot --help`).
#pragma once

#include <string_view>

namespace panel {

inline constexpr std::string_view kUsageText = R"usage(usage: panel-pilot CLIENT.app FOLDER MODE
       panel-pilot probe CLIENT.app
       panel-pilot --help

Enters FOLDER in the open panel of the frontmost client (TRAE, WorkBuddy or Qwen) through its
Go-to-folder sheet. It never brings the client forward: the client must be in front, showing its
open panel or about to.

Arguments:
  CLIENT.app  the client's application bundle
  FOLDER      the project folder: an absolute path to an existing folder
  MODE        "adapter": waits 5 s for the panel, checks the selection and presses the panel's
              default button; prints "selected" (the panel closed) or "prepared" (entered, not
              confirmed). Any other word (prefill; not for TRAE): waits 60 s, enters the
              folder and leaves the panel to the user; prints "prepared"

Exit status:
  0  the result word on standard output
  1  one sentence for the user on standard error; a wrong number of arguments is
     "缺少项目目录。"

Environment:
  SIMDESK_SOCKET  the socket of a served simulated desktop (simdesk serve)

Example (after `group-binder prepare` against scenes/workbuddy-main.json):
  panel-pilot /tmp/bundles/WorkBuddy.app /tmp/site adapter
)usage";

}  // namespace panel
