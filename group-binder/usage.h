// group-binder's usage text (`group-binder --help`).
#pragma once

#include <string_view>

namespace binder {

inline constexpr std::string_view kUsageText =
    R"usage(usage: group-binder prepare|finish WORKBUDDY.app FOLDER NAME
       group-binder probe WORKBUDDY.app
       group-binder --help

Binds a local folder to a new WorkBuddy task group, in two runs around WorkBuddy's open panel:
  prepare  opens the new-group form, types NAME and presses its link-folder button, which asks
           WorkBuddy for its open panel; prints "picker"
  finish   once the form shows NAME and the folder chosen in the panel (panel-pilot), saves it;
           prints "confirmed" (the group is seen in the group menu) or "submitted" (saved, not
           seen)

Arguments (used as given):
  WORKBUDDY.app  the running WorkBuddy's application bundle, an absolute path
  FOLDER         the project folder, an absolute path (checked by both verbs, used by finish)
  NAME           the group's name, not empty

Exit status:
  0  the result word on standard output
  1  one sentence for the user on standard error; a wrong call is "WorkBuddy 接入参数无效。"

Environment:
  SIMDESK_SOCKET  the socket of a served simulated desktop (simdesk serve)

Example (against `simdesk serve scenes/workbuddy-main.json --bundles /tmp/bundles ...`):
  group-binder prepare /tmp/bundles/WorkBuddy.app /tmp/site site
  panel-pilot /tmp/bundles/WorkBuddy.app /tmp/site adapter
  group-binder finish /tmp/bundles/WorkBuddy.app /tmp/site site
)usage";

}  // namespace binder
