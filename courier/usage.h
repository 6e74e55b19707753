// agent-courier's usage text (`agent-courier --help`); docs/requests.md has every action.
#pragma once

#include <string_view>

namespace courier {

inline constexpr std::string_view kUsageText = R"usage(usage: agent-courier < REQUEST.json
       agent-courier --help

Performs one action in the running TRAE, WorkBuddy or Qwen client that the request names: it
attaches to the client, brings it to the front, finds its project page, does the action and
answers one line of JSON. It takes no arguments; the request comes on standard input.

The request: one JSON object with these text members (docs/requests.md: what each action needs)
  provider    "trae", "workbuddy" or "qianwen"
  bundle      the client's application bundle, e.g. /Applications/TRAE.app
  root        the project's folder, an absolute path
  project     the project's name as the client shows it
  projectId   the client's identifier of the project
  action      "list", "open", "verify", "create" (every client);
              "prepareProject", "finishProject", "openProject" (TRAE);
              "probe" (every client): reads every search of the flows on the client as it
              is, one line each (found, not found, ambiguous), and acts on nothing
  title       optional: the session's title ("open", "verify")
  external    optional: the client's identifier of the session ("open", "verify")
  message     optional: the brief that "create" delivers and sends
  marker      optional: the text whose presence proves a delivered brief ("verify")

Standard output, on success: one line of compact JSON
  {}                                  prepareProject, finishProject, openProject, open
  {"submitted":true}                  create
  {"rows":[{"id":ID,"title":TITLE}]}  list
  {"match":true} or {"match":false}   verify

Exit status:
  0  done; the result on standard output
  2  failed; one sentence for the user on standard error (no line feed), nothing on standard
     output. A request that is not a JSON object with the six required texts fails so too, and
     so does a call with arguments (this text on standard error).
  3  failed after the send action of "create": the brief may have been sent

Environment:
  SIMDESK_SOCKET  the socket of a served simulated desktop (simdesk serve); without it the tool
                  finds no desktop and answers as on a machine that denied accessibility

Example (against `simdesk serve scenes/workbuddy-main.json --bundles /tmp/bundles ...`):
  echo '{"provider":"workbuddy","bundle":"/tmp/bundles/WorkBuddy.app","root":"/tmp","project":"corvane","projectId":"1","action":"list"}' | agent-courier
)usage";

}  // namespace courier
