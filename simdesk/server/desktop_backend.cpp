/*
 * Passes a server's calls on to the one desktop it holds. An `Act` request is run from its words,
 * and another op is answered by its command's row in the table.
 */
#include "simdesk/server/desktop_backend.h"

#include "simdesk/server/commands.h"
#include "simdesk/server/dispatch.h"

namespace simdesk::server {

using platform::sim::Op;
using platform::sim::Reader;
using platform::sim::Status;
using platform::sim::Writer;

platform::Platform& DesktopBackend::platformFor(const std::string& tool) {
  return desk_.platformFor(tool);
}

void DesktopBackend::pump() {
  desk_.pump();
}

std::optional<Writer> DesktopBackend::control(Op op, Reader& in) {
  if (op == Op::Act) {
    auto words = in.texts();
    if (auto bad = rejectMalformed(op, in)) return bad;
    ActResult r = act(desk_, scene_, words);
    if (!r.ok) return errorResponse(r.text);
    return std::move(Writer(Status::Ok).text(r.text));
  }
  const Command* command = commandAnswering(op);
  // None tells the caller the op isn't handled here, which differs from an error response.
  if (!command) return std::nullopt;
  return command->answer(desk_, in);
}

}  // namespace simdesk::server
