// The group's name into the form's empty name field: written as the field's value first, typed
// only when WorkBuddy did not take the value, and then only into that very field, empty and
// focused, while WorkBuddy is in front.
#include "group-binder/interaction_error.h"
#include "group-binder/messages.h"
#include "group-binder/workbuddy.h"
#include "platform/input.h"

namespace binder {

namespace {

constexpr double kWrittenTimeout = 6;
constexpr double kRefusedTimeout = 1;
constexpr double kTypedTimeout = 6;

}  // namespace

GroupForm WorkBuddy::fillName(const std::string& name, const GroupForm& form) const {
  if (!form.input.value.empty()) fail(kNameHoldsText);
  const Element field = form.input.element;
  auto pid = desktop.pidOf(field);
  if (!pid.ok() || pid.value != client.pid) fail(kFieldChanged);

  auto accepted = [&]() -> std::optional<GroupForm> {
    auto shown = this->form();
    if (!shown || !sameName(shown->input.value, name) || shown->save.enabled != true ||
        !shown->attach)
      return std::nullopt;
    return shown;
  };

  const bool written = platform::setAttribute(field, "AXValue", name) == platform::kAXErrorSuccess;
  if (auto done = waitFor(desktop, written ? kWrittenTimeout : kRefusedTimeout,
                          "the group name shown in the new-group dialog", accepted))
    return *done;

  // Typing goes only into the given field, still empty and focused, while WorkBuddy is in front.
  front();
  auto again = this->form();
  if (!again || !again->input.value.empty() || !(again->input.element == field))
    fail(kNameNotConfirmed);
  if (platform::setAttribute(field, "AXFocused", true) != platform::kAXErrorSuccess ||
      platform::readElement(app, "AXFocusedUIElement") != field)
    fail(kNameNotConfirmed);
  auto fresh = readNode(field);
  if (!fresh || !fresh->value.empty()) fail(kNameNotConfirmed);
  front();
  if (!platform::typeText(desktop, name, client.pid)) fail(kCannotType);

  auto done = waitFor(desktop, kTypedTimeout, "the typed group name shown in the new-group dialog",
                      accepted);
  if (!done) fail(kNameNotConfirmed);
  return *done;
}

}  // namespace binder
