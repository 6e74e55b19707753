// `panel-pilot probe CLIENT.app`: the searches of a run that need no act, on the client's open
// panel as it is. The panel's searches take the first element in breadth-first order with the
// identifier, so each reports what it finds, or nothing.
#include "panel/probe.h"

#include "platform/probe.h"

namespace panel {

std::string probe(PanelState& state) {
  platform::Probe probe;
  auto found = [&](const std::string& what, const std::optional<Element>& e) {
    if (e)
      probe.matched(what, {*e});
    else
      probe.notFound(what);
  };
  state.adapter = true;  // the column browser is looked for as well
  state.panel = readyPanel(state);
  if (!state.client) {
    probe.notFound("the client in front");
    return probe.text();
  }
  probe.matched("the client in front", {state.client->application});
  std::optional<Element> window;
  if (auto shown = foundWithIdentifier(windows(state.client->application), kPanel))
    window = shown->element;
  found(std::string("the open panel (\"") + kPanel + "\")", window);
  found("the open panel focused, with its default button and location pop-up", state.panel);
  found("the default button (\"OKButton\")", state.parts.okButton);
  found("the location pop-up (\"where popup\")", state.parts.popup);
  found("the column browser (\"ColumnView\")", state.parts.browser);
  found("the go-to-folder sheet (\"GoToWindow\")", state.parts.sheet);
  if (!state.panel) state.panel = window;
  found("the sheet's focused path field (\"PathTextField\")", pathField(state));
  return probe.text();
}

}  // namespace panel
