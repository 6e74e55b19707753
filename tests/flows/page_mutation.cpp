#include "tests/flows/page_mutation.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace testsupport {

namespace {

using simdesk::NodeSpec;
using Kind = PageMutation::Kind;

constexpr const char* kLateSignal = "page-fuzz-late";
constexpr const char* kLabels[] = {"AXTitle", "AXDescription", "AXValue", "AXPlaceholderValue",
                                   "AXHelp"};
constexpr const char* kRoles[] = {"AXGroup",   "AXButton",   "AXStaticText", "AXLink",
                                  "AXRow",     "AXCell",     "AXTextArea",   "AXMenuItem",
                                  "AXHeading", "AXCheckBox", "AXPopUpButton"};

// Where a node sits: its siblings and place among them, its depth (0: a window, a menu or a
// template's top node) and the app it belongs to (none for a template's).
struct Site {
  std::vector<NodeSpec>* siblings;
  size_t index;
  int depth;
  std::optional<std::string> app;
  NodeSpec& node() const { return (*siblings)[index]; }
};

void collect(std::vector<NodeSpec>& nodes, int depth, const std::optional<std::string>& app,
             std::vector<Site>& out) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].key.empty()) out.push_back({&nodes, i, depth, app});
    collect(nodes[i].children, depth + 1, app, out);
  }
}

std::vector<Site> sitesOf(simdesk::Scene& scene) {
  std::vector<Site> sites;
  for (auto& a : scene.apps) {
    collect(a.windows, 0, a.key, sites);
    collect(a.menus, 0, a.key, sites);
  }
  for (auto& [name, nodes] : scene.templates) collect(nodes, 0, std::nullopt, sites);
  return sites;
}

simdesk::Attr* findAttr(NodeSpec& n, const std::string& name) {
  for (auto& a : n.attrs)
    if (a.name == name) return &a;
  return nullptr;
}

void eraseAttr(NodeSpec& n, const std::string& name) {
  std::erase_if(n.attrs, [&](const simdesk::Attr& a) { return a.name == name; });
}

void keysOf(const NodeSpec& n, std::vector<std::string>& out) {
  if (!n.key.empty()) out.push_back(n.key);
  for (const auto& c : n.children) keysOf(c, out);
}

// The copy of a subtree: its keys renamed, nothing in it focused or main.
NodeSpec twinOf(const NodeSpec& n) {
  NodeSpec copy = n;
  std::function<void(NodeSpec&)> rename = [&](NodeSpec& c) {
    if (!c.key.empty()) c.key += kTwinMark;
    c.focused = false;
    c.main = false;
    for (auto& child : c.children) rename(child);
  };
  rename(copy);
  return copy;
}

bool contains(const NodeSpec& outer, const NodeSpec* inner) {
  if (&outer == inner) return true;
  for (const auto& c : outer.children)
    if (contains(c, inner)) return true;
  return false;
}

class Mutator {
 public:
  Mutator(simdesk::Scene& scene, std::mt19937& random)
      : scene_(scene), sites_(sitesOf(scene)), random_(random) {}

  std::optional<PageMutation> make(Kind kind) {
    std::vector<Site> fit;
    for (const auto& s : sites_)
      if (fits(kind, s)) fit.push_back(s);
    if (fit.empty()) return std::nullopt;
    Site site = fit[pick(fit.size())];
    PageMutation m;
    m.kind = kind;
    m.key = site.node().key;
    m.role = site.node().role;
    apply(m, site);
    return m;
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  static std::optional<std::string> textAttr(NodeSpec& n, const std::string& name) {
    const simdesk::Attr* a = findAttr(n, name);
    if (!a || a->ref != simdesk::Attr::Ref::None) return std::nullopt;
    if (auto* t = a->value.as<std::string>()) return *t;
    return std::nullopt;
  }
  static bool hasLabel(NodeSpec& n) {
    return std::any_of(std::begin(kLabels), std::end(kLabels),
                       [&](const char* l) { return textAttr(n, l).has_value(); });
  }

  bool fits(Kind kind, const Site& s) const {
    NodeSpec& n = s.node();
    switch (kind) {
      case Kind::Label:
        return hasLabel(n);
      case Kind::Classes:
        return findAttr(n, "AXDOMClassList") != nullptr;
      case Kind::Identifier:
        return findAttr(n, "AXDOMIdentifier") || findAttr(n, "AXIdentifier");
      case Kind::Role:
      case Kind::Duplicate:
      case Kind::Remove:
      case Kind::Move:
        return s.depth > 0;
      case Kind::Reorder:
        return n.children.size() >= 2;
      case Kind::Late:
        return s.depth > 0 && s.app && !n.hidden;
    }
    return false;
  }

  // Another node's value of one of the attributes, for a change that makes two nodes alike.
  std::optional<simdesk::Attr> borrowed(const std::string& name, const NodeSpec& from) {
    std::vector<const simdesk::Attr*> others;
    for (const auto& s : sites_)
      if (&s.node() != &from)
        if (const auto* a = findAttr(s.node(), name); a && a->ref == simdesk::Attr::Ref::None)
          others.push_back(a);
    if (others.empty()) return std::nullopt;
    return *others[pick(others.size())];
  }

  void apply(PageMutation& m, const Site& site) {
    NodeSpec& n = site.node();
    switch (m.kind) {
      case Kind::Label: {
        std::vector<std::string> names;
        for (const char* l : kLabels)
          if (textAttr(n, l)) names.push_back(l);
        const std::string name = names[pick(names.size())];
        const std::string old = *textAttr(n, name);
        switch (pick(5)) {
          case 0:
            if (auto other = borrowed(name, n)) {
              findAttr(n, name)->value = other->value;
              m.what = name + " taken from another node";
              break;
            }
            [[fallthrough]];
          case 1:
            findAttr(n, name)->value = old + " 2";
            m.what = name + " \"" + old + "\" + \" 2\"";
            break;
          case 2:
            findAttr(n, name)->value = std::string();
            m.what = name + " \"" + old + "\" emptied";
            break;
          case 3:
            eraseAttr(n, name);
            m.what = name + " \"" + old + "\" removed";
            break;
          default:
            findAttr(n, name)->value = "\u00a0 " + old + " \u200b";
            m.what = name + " \"" + old + "\" in white space";
        }
        return;
      }
      case Kind::Classes: {
        simdesk::Attr& classes = *findAttr(n, "AXDOMClassList");
        const auto* held = classes.value.as<platform::Value::List>();
        platform::Value::List list = held ? *held : platform::Value::List{};
        switch (list.empty() ? 1 : pick(4)) {
          case 0:
            list.erase(list.begin() + static_cast<long>(pick(list.size())));
            m.what = "a DOM class removed";
            break;
          case 1:
            list.push_back(platform::Value(std::string("page-fuzz-extra")));
            m.what = "a DOM class added";
            break;
          case 2:
            if (auto other = borrowed("AXDOMClassList", n)) {
              classes.value = other->value;
              m.what = "the DOM classes of another node";
              return;
            }
            [[fallthrough]];
          default:
            std::reverse(list.begin(), list.end());
            m.what = "the DOM classes reversed";
        }
        classes.value = platform::Value(list);
        return;
      }
      case Kind::Identifier: {
        const std::string name =
            findAttr(n, "AXDOMIdentifier") ? "AXDOMIdentifier" : "AXIdentifier";
        switch (pick(3)) {
          case 0:
            if (auto* text = findAttr(n, name)->value.as<std::string>())
              findAttr(n, name)->value = *text + "-2";
            m.what = name + " + \"-2\"";
            break;
          case 1:
            eraseAttr(n, name);
            m.what = name + " removed";
            break;
          default:
            if (auto other = borrowed(name, n)) {
              findAttr(n, name)->value = other->value;
              m.what = name + " of another node";
            } else {
              eraseAttr(n, name);
              m.what = name + " removed";
            }
        }
        return;
      }
      case Kind::Role: {
        const std::string old = n.role;
        n.role = kRoles[pick(std::size(kRoles))];
        if (n.role == old) n.role = "AXGroup";
        m.what = "role " + old + " -> " + n.role;
        return;
      }
      case Kind::Duplicate: {
        keysOf(n, m.twins);
        NodeSpec copy = twinOf(n);
        keysOf(copy, m.twins);
        const bool before = pick(2) == 0;
        m.what = std::string("duplicated, the copy ") + (before ? "before" : "after") + " it";
        site.siblings->insert(site.siblings->begin() + static_cast<long>(site.index + !before),
                              std::move(copy));
        return;
      }
      case Kind::Remove:
        m.what = "removed with its " + std::to_string(n.children.size()) + " children";
        site.siblings->erase(site.siblings->begin() + static_cast<long>(site.index));
        return;
      case Kind::Move: {
        std::vector<std::string> parents;
        for (const auto& s : sites_)
          if (s.app == site.app && !contains(n, &s.node())) parents.push_back(s.node().key);
        if (parents.empty()) {
          m.what = "removed (nowhere to move it)";
          site.siblings->erase(site.siblings->begin() + static_cast<long>(site.index));
          return;
        }
        const std::string parent = parents[pick(parents.size())];
        m.what = "moved into " + parent;
        NodeSpec moved = std::move(n);
        site.siblings->erase(site.siblings->begin() + static_cast<long>(site.index));
        // Found again: the erase may have moved it.
        for (const auto& s : sitesOf(scene_))
          if (s.app == site.app && s.node().key == parent) {
            s.node().children.push_back(std::move(moved));
            break;
          }
        return;
      }
      case Kind::Reorder: {
        auto& kids = n.children;
        std::vector<NodeSpec> before = kids;
        std::shuffle(kids.begin(), kids.end(), random_);
        if (std::equal(kids.begin(), kids.end(), before.begin(),
                       [](const NodeSpec& a, const NodeSpec& b) { return a.key == b.key; }))
          std::rotate(kids.begin(), kids.begin() + 1, kids.end());
        m.what = "its " + std::to_string(kids.size()) + " children reordered";
        return;
      }
      case Kind::Late: {
        m.delay = std::uniform_real_distribution<double>(0.05, 3.0)(random_);
        simdesk::Reaction late;
        late.on = simdesk::Trigger::Signal;
        late.name = kLateSignal;
        late.effects.push_back(simdesk::show("self").after(m.delay));
        n.reactions.push_back(std::move(late));
        m.app = *site.app;
        m.what = "shown only " + std::to_string(m.delay) + " s after the step begins";
        return;
      }
    }
  }

  simdesk::Scene& scene_;
  std::vector<Site> sites_;
  std::mt19937& random_;
};

}  // namespace

const char* kindName(PageMutation::Kind kind) {
  switch (kind) {
    case Kind::Label:
      return "label";
    case Kind::Classes:
      return "classes";
    case Kind::Identifier:
      return "identifier";
    case Kind::Role:
      return "role";
    case Kind::Duplicate:
      return "duplicate";
    case Kind::Remove:
      return "remove";
    case Kind::Move:
      return "move";
    case Kind::Reorder:
      return "reorder";
    case Kind::Late:
      return "late";
  }
  return "";
}

PageMutation mutatePage(simdesk::Scene& scene, std::mt19937& random) {
  Mutator mutator(scene, random);
  constexpr Kind kinds[] = {Kind::Label, Kind::Classes,   Kind::Identifier,
                            Kind::Role,  Kind::Duplicate, Kind::Remove,
                            Kind::Move,  Kind::Reorder,   Kind::Late};
  for (int attempt = 0; attempt < 32; ++attempt) {
    const Kind kind = kinds[std::uniform_int_distribution<size_t>(0, std::size(kinds) - 1)(random)];
    if (auto m = mutator.make(kind)) return *m;
  }
  return {};
}

void startLate(simdesk::Desktop& desk, const PageMutation& mutation) {
  if (mutation.kind != Kind::Late) return;
  auto pid = desk.pidOf(mutation.app);
  if (!pid || !desk.hide(mutation.key)) return;
  desk.signal(*pid, kLateSignal);
}

}  // namespace testsupport
