// Reactions and their effects; the changes they make are the model's operations (operations.cpp).
#include <algorithm>

#include "simdesk/state.h"

namespace simdesk {

namespace {

// Texts of a reaction's effects may name the arguments it was set off with ("${folderName}" of
// the open panel's "folderChosen"), so that a client can show what the desktop told it.
std::string withArguments(std::string text, const std::map<std::string, std::string>& args) {
  // Names are taken in map order, so a value can bring in a mark that a later name fills: with a =
  // "${b}" and b = "x", "${a}" ends as "x". Marks that name no argument stay in the text.
  for (const auto& [name, value] : args) {
    const std::string mark = "${" + name + "}";
    // The search resumes behind the inserted value. A value that contains its own mark would
    // otherwise be replaced without end.
    for (size_t at = text.find(mark); at != std::string::npos;
         at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

void withArguments(Value& value, const std::map<std::string, std::string>& args) {
  if (const auto* text = value.as<std::string>()) value = Value(withArguments(*text, args));
}

// Fills in the attribute values of the whole tree, and of these only the strings; numbers, flags
// and lists stay as they are.
void withArguments(NodeSpec& spec, const std::map<std::string, std::string>& args) {
  for (auto& attr : spec.attrs) withArguments(attr.value, args);
  for (auto& child : spec.children) withArguments(child, args);
}

}  // namespace

// A nonzero `bound` selects the reactions of that node, zero those of the installed application.
// Answers whether a reaction ran, which is not whether its effects succeeded. The name is compared
// only for actions and signals.
bool State::fireTrigger(Pid pid, NodeId bound, Trigger t, const std::string& name,
                        const std::string& tool) {
  // Shares ownership of the list, because an effect may remove the node that carries it while the
  // loop below is still running.
  std::shared_ptr<const std::vector<Reaction>> rs;
  if (bound) {
    const Node* n = model.node(bound);
    if (!n) return false;
    rs = n->reactions;
  } else {
    const App* a = model.app(pid);
    if (!a) return false;
    rs = model.installed[a->installed].reactions;
  }
  if (!rs) return false;
  bool any = false;
  for (const auto& r : *rs) {
    if (r.on != t) continue;
    if ((t == Trigger::Action || t == Trigger::Signal) && r.name != name) continue;
    // Tested just before each reaction runs, so the effects of one reaction can decide whether the
    // next one still applies.
    if (!model.whileHolds(r)) continue;
    fire(pid, bound, r, tool);
    any = true;
  }
  return any;
}

void State::fire(Pid pid, NodeId bound, const Reaction& r, const std::string& tool,
                 const std::map<std::string, std::string>& args) {
  // Reactions that set each other off (two fields focusing each other) end here, not in a
  // stack overflow.
  constexpr int kMaxReactionDepth = 32;
  if (reactionDepth >= kMaxReactionDepth) {
    record("desktop", "effect", pid, bound,
           "reactions nested deeper than " + std::to_string(kMaxReactionDepth),
           platform::kAXErrorFailure);
    return;
  }
  // Counts this level for as long as the scope lives, so the depth is restored however the
  // function is left.
  struct Nested {
    int& depth;
    explicit Nested(int& d) : depth(d) { ++depth; }
    ~Nested() { --depth; }
  } nested(reactionDepth);
  for (const auto& e : r.effects) {
    if (e.delay > 0) {
      // The effect and its arguments are copied, since the reaction may be gone when the clock
      // gets there. A delayed effect runs outside this nesting and does not add to its depth, so
      // reactions that set each other off with a delay are not stopped by the limit.
      Effect copy = e;
      clock.schedule(clock.now() + e.delay, [this, pid, bound, on = r.on, copy, tool, args] {
        apply(pid, bound, on, copy, tool, args);
      });
    } else {
      apply(pid, bound, r.on, e, tool, args);
    }
  }
}

// Carries out one effect. Targets are looked up now, not when the reaction fired, so a delayed
// effect may find its node gone. A failure is recorded and ends this effect only; fire goes on
// with the next one.
void State::apply(Pid pid, NodeId bound, Trigger on, const Effect& e, const std::string& tool,
                  const std::map<std::string, std::string>& args) {
  using K = Effect::Kind;
  auto targetNode = [&]() -> Node* {
    return model.node(e.target == "self" ? bound : model.findKey(e.target));
  };
  auto targetApp = [&]() -> std::optional<Pid> {
    if (e.kind == K::Start) return std::nullopt;
    return model.pidOfKey(e.target);
  };
  auto failed = [&](const std::string& why) {
    record("desktop", "effect", pid, bound, why, platform::kAXErrorInvalidUIElement);
  };
  switch (e.kind) {
    case K::Show:
    case K::Hide: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      model.setHidden(n->id, e.kind == K::Hide);
      return;
    }
    case K::Remove: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      model.remove(n->id);
      return;
    }
    case K::Replace:
    case K::Fill:
    case K::Append: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      auto it = model.templates.find(e.templateName);
      if (it == model.templates.end()) return failed("no template " + e.templateName);
      // A copy, so that the template keeps its marks: "${folderName}" must be filled afresh the
      // next time the template is used.
      std::vector<NodeSpec> specs = it->second;
      for (auto& spec : specs) withArguments(spec, args);
      if (e.kind == K::Replace)
        model.replace(n->id, specs);
      else if (e.kind == K::Fill)
        model.fill(n->id, specs);
      else
        model.append(n->id, specs);
      return;
    }
    case K::Set: {
      // Resolved once, so all the attributes go to the same node even if an earlier write sets off
      // reactions. The first write that fails ends the loop, and those before it stay in effect.
      const NodeId target = e.target == "self" ? bound : model.findKey(e.target);
      for (auto [name, v] : e.attrs) {
        withArguments(v, args);
        if (!setAttribute(target, name, std::move(v), tool)) return failed("no node " + e.target);
      }
      return;
    }
    case K::Focus: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      focusNode(n->id, tool);
      return;
    }
    case K::OpenWindow:
    case K::OpenMenu: {
      const bool window = e.kind == K::OpenWindow;
      auto p = targetApp();
      auto it = model.templates.find(e.templateName);
      // Only the first root of the template is opened, so an empty template counts as a failure
      // just as an unknown one does.
      if (!p || it == model.templates.end() || it->second.empty())
        return failed(window ? "no window" : "no menu");
      if (window)
        model.openWindow(*p, it->second.front());
      else
        model.openAppMenu(*p, it->second.front());
      return;
    }
    case K::CloseWindow: {
      Node* n = targetNode();
      if (!n || !model.closeWindow(n->id)) return failed("no window " + e.target);
      return;
    }
    case K::Start: {
      desk.start(e.target);
      return;
    }
    case K::Front:
    case K::Quit:
    case K::Restart:
    case K::Unresponsive: {
      auto p = targetApp();
      if (!p) return failed("no app " + e.target);
      if (e.kind == K::Front)
        model.setFront(*p);
      else if (e.kind == K::Quit)
        model.quitApp(*p);
      else if (e.kind == K::Restart)
        model.restartApp(*p);
      else
        model.apps[*p].unresponsive = e.flag;
      return;
    }
    case K::SelectNext:
    case K::SelectPrevious:
    case K::PickSelected: {
      Node* n = targetNode();
      if (!n) return failed("no node " + e.target);
      if (e.kind == K::PickSelected)
        pickSelected(n->id, tool);
      else
        selectStep(n->id, e.kind == K::SelectNext ? 1 : -1);
      return;
    }
    case K::Hook: {
      Context c{desk, pid, bound, on, tool, e.args};
      // The arguments the reaction was set off with win over the effect's own of the same name.
      for (const auto& [k, v] : args) c.args[k] = v;
      // A callback carried by the effect takes precedence; the registry is searched by name only
      // when there is none.
      if (e.callback) {
        e.callback(c);
      } else if (auto it = model.hooks.find(e.name); it != model.hooks.end()) {
        // Called through a copy, so that a hook which registers its own name again does not
        // destroy the function that is running.
        Hook h = it->second;
        h(c);
      } else {
        failed("no hook " + e.name);
      }
      return;
    }
  }
}

}  // namespace simdesk
