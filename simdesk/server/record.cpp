#include "simdesk/server/record.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/sim/remote.h"

namespace simdesk::server {
namespace {

using Json = nlohmann::ordered_json;
using platform::Element;
using platform::Value;

// Read in one request per element, in this order; AXChildren last.
const std::vector<std::string> kNodeAttributes = {
    "AXRole",          "AXSubrole",          "AXTitle",     "AXValue",
    "AXDescription",   "AXPlaceholderValue", "AXHelp",      "AXIdentifier",
    "AXDOMIdentifier", "AXDOMClassList",     "AXURL",       "AXEnabled",
    "AXSelected",      "AXExpanded",         "AXMinimized", "AXPosition",
    "AXSize",          "AXChildren"};
constexpr size_t kRole = 0, kTitle = 2, kValue = 3, kDescription = 4, kIdentifier = 7,
                 kDOMIdentifier = 8, kPosition = 15, kSize = 16, kChildren = 17;

const std::vector<std::string> kAppAttributes = {
    "AXWindows", "AXChildren", "AXHidden", "AXFocusedUIElement", "AXMainWindow", "AXFocusedWindow"};

// Roles whose value is what the user typed: left out unless asked for.
bool holdsTyping(const std::string& role) {
  return role == "AXTextField" || role == "AXTextArea" || role == "AXComboBox";
}

// A scene loads trees up to 256 levels deep; a walk stops before, and at this many elements.
constexpr int kDeepest = 250;
constexpr size_t kMostElements = 50000;

// A number as a scene writes it: a whole number without a fraction.
Json number(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
    return Json(static_cast<int64_t>(d));
  return Json(d);
}

// An attribute's value in the scene's JSON form; none for what a scene cannot hold (elements).
std::optional<Json> sceneValue(const Value& v) {
  if (auto* s = v.as<std::string>()) return Json(*s);
  if (auto* b = v.as<bool>()) return Json(*b);
  if (auto* d = v.as<double>()) return number(*d);
  if (auto* u = v.as<platform::Url>()) return Json{{"url", u->text}};
  if (auto* p = v.as<platform::Point>()) return Json{{"point", {number(p->x), number(p->y)}}};
  if (auto* z = v.as<platform::Size>())
    return Json{{"size", {number(z->width), number(z->height)}}};
  if (auto* e = v.as<platform::ErrorSlot>(); e && e->code == platform::kAXErrorNoValue)
    return Json(nullptr);  // present, with no value
  if (auto* list = v.as<Value::List>()) {
    Json items = Json::array();
    for (const Value& item : *list) {
      auto converted = sceneValue(item);
      if (!converted || converted->is_null()) return std::nullopt;
      items.push_back(std::move(*converted));
    }
    return items;
  }
  return std::nullopt;
}

// A node's key: its DOM identifier, else its identifier, else its label (title, description,
// value), white space as "-" and cut to 40 bytes; "-2", "-3", ... where the scene has it already.
class Keys {
 public:
  explicit Keys(std::string appKey) { taken_.insert(std::move(appKey)); }

  std::optional<std::string> of(const std::vector<Value>& values, bool typing) {
    std::string base;
    for (size_t i : {kDOMIdentifier, kIdentifier, kTitle, kDescription, kValue}) {
      if (i == kValue && typing) continue;
      if (const auto* s = values[i].as<std::string>(); s && !s->empty()) {
        base = *s;
        break;
      }
    }
    base = keyText(base);
    if (base.empty()) return std::nullopt;
    std::string key = base;
    for (int n = 2; !taken_.insert(key).second; ++n) key = base + "-" + std::to_string(n);
    return key;
  }

 private:
  static std::string keyText(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      if (out.size() >= 40 && (c & 0xC0) != 0x80) break;
      out += std::isspace(c) || c == '/' || c == '[' || c == ']' ? '-' : static_cast<char>(c);
    }
    return out;
  }
  std::set<std::string> taken_;
};

struct Walk {
  const RecordOptions& options;
  Keys keys;
  std::optional<Element> focused;
  std::set<std::pair<platform::Pid, uint64_t>> seen;
  size_t elements = 0;
  bool webContent = false;
  std::optional<std::string> failure;

  std::optional<Json> node(const Element& e, int level) {
    if (failure || !seen.insert({e.pid, e.id}).second) return std::nullopt;
    if (++elements > kMostElements) {
      failure = "the window has more than " + std::to_string(kMostElements) + " elements";
      return std::nullopt;
    }
    auto read = platform::copyAttributes(e, kNodeAttributes);
    if (!read.ok() || read.value.size() != kNodeAttributes.size()) return std::nullopt;  // gone
    const auto& values = read.value;
    const std::string* role = values[kRole].as<std::string>();
    if (role == nullptr) return std::nullopt;
    if (*role == "AXWebArea") webContent = true;

    Json out = {{"role", *role}};
    if (auto key = keys.of(values, holdsTyping(*role) && !options.withValues)) out["key"] = *key;
    const auto* position = values[kPosition].as<platform::Point>();
    const auto* size = values[kSize].as<platform::Size>();
    if (position && size)
      out["frame"] = {number(position->x), number(position->y), number(size->width),
                      number(size->height)};
    Json attrs = Json::object();
    for (size_t i = kRole + 1; i < kChildren; ++i) {
      if ((i == kPosition || i == kSize) && position && size) continue;
      if (i == kValue && holdsTyping(*role) && !options.withValues) continue;
      if (auto v = sceneValue(values[i])) attrs[kNodeAttributes[i]] = std::move(*v);
    }
    if (!attrs.empty()) out["attrs"] = std::move(attrs);
    if (focused && *focused == e) out["focused"] = true;

    Json children = Json::array();
    if (const auto* kids = values[kChildren].as<Value::List>();
        kids && level < std::min(options.depth.value_or(kDeepest), kDeepest)) {
      for (const Value& kid : *kids)
        if (const Element* k = kid.as<Element>())
          if (auto child = node(*k, level + 1)) children.push_back(std::move(*child));
    }
    if (!children.empty()) out["children"] = std::move(children);
    return out;
  }
};

// The scene as text a person reads and compares: one line per element (its children below it,
// indented), each element's own fields on its line.
void writeCompact(const Json& j, int indent, std::string& out) {
  static const char* kNested[] = {"apps", "windows", "menus", "children"};
  const std::string pad(static_cast<size_t>(indent) * 2, ' ');
  if (!j.is_object()) {
    out += pad + j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return;
  }
  Json own = Json::object();
  std::vector<std::pair<std::string, const Json*>> nested;
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool isNested = false;
    for (const char* n : kNested) isNested |= it.key() == n && it->is_array() && !it->empty();
    if (isNested)
      nested.emplace_back(it.key(), &*it);
    else
      own[it.key()] = *it;
  }
  std::string head = own.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (nested.empty()) {
    out += pad + head;
    return;
  }
  head.pop_back();  // the closing brace: the nested lists follow
  out += pad + head;
  for (size_t n = 0; n < nested.size(); ++n) {
    out += std::string(own.empty() && n == 0 ? "" : ",") + "\"" + nested[n].first + "\":[\n";
    const Json& list = *nested[n].second;
    for (size_t i = 0; i < list.size(); ++i) {
      writeCompact(list[i], indent + 1, out);
      out += i + 1 < list.size() ? ",\n" : "\n";
    }
    out += pad + "]";
  }
  out += "}";
}

std::string compactScene(const Json& scene) {
  std::string out;
  writeCompact(scene, 0, out);
  return out + "\n";
}

std::vector<Element> elementsOf(const Value& v) {
  std::vector<Element> out;
  if (const auto* list = v.as<Value::List>())
    for (const Value& item : *list)
      if (const Element* e = item.as<Element>()) out.push_back(*e);
  return out;
}

std::string sceneKey(const std::string& bundleName) {
  std::string key;
  for (char c : bundleName.substr(0, bundleName.rfind(".app")))
    if (std::isalnum(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(c));
  return key.empty() ? "client" : key;
}

std::optional<int> count(const std::string& text, int least) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  int n = std::atoi(text.c_str());
  if (n < least) return std::nullopt;
  return n;
}

constexpr const char* kRecordUsage =
    "usage: simdesk record --app BUNDLE_ID [--window N] [--depth D] [--with-values]\n"
    "                      [--socket PATH] > scene.json\n"
    "  --window N     only the Nth window, front first (1 is the front window)\n"
    "  --depth D      only D levels below each window\n"
    "  --with-values  keep what text fields and text areas hold (left out by default)\n"
    "  --socket PATH  a served simulated desktop (default: $SIMDESK_SOCKET, else this system's\n"
    "                 desktop)\n";

}  // namespace

std::optional<std::string> recordScene(platform::Platform& desk, const RecordOptions& options,
                                       std::ostream& out) {
  if (!desk.isProcessTrusted())
    return "this process may not use the accessibility interface (grant it in System Settings, "
           "Privacy & Security, Accessibility), or no desktop answers";
  auto copies = desk.runningApplications(options.bundleId);
  std::erase_if(copies, [](const platform::RunningApp& a) { return a.terminated; });
  if (copies.empty()) return "no running application has the bundle identifier " + options.bundleId;
  auto front = desk.frontmostApplication();
  platform::RunningApp app = copies.front();
  for (const auto& copy : copies)
    if (front && front->pid == copy.pid) app = copy;

  Element appElement = desk.applicationElement(app.pid);
  desk.setMessagingTimeout(appElement, 2.0);
  // Chromium-based clients show their web content only to a client that asks.
  platform::setAttribute(appElement, "AXManualAccessibility", true);
  auto top = platform::copyAttributes(appElement, kAppAttributes);
  if (!top.ok() || top.value.size() != kAppAttributes.size())
    return "the application does not answer (accessibility error " + std::to_string(top.error) +
           ")";
  std::vector<Element> windows = elementsOf(top.value[0]);
  std::vector<Element> menus;
  for (const Element& child : elementsOf(top.value[1]))
    if (std::find(windows.begin(), windows.end(), child) == windows.end()) menus.push_back(child);
  const Element* focusedWindow = top.value[5].as<Element>();
  const Element* mainWindow = top.value[4].as<Element>();

  std::string bundleName = app.bundlePath
                               ? std::filesystem::path(*app.bundlePath).filename().string()
                               : options.bundleId + ".app";
  Walk walk{options, Keys(sceneKey(bundleName)), std::nullopt, {}, 0, false, std::nullopt};
  if (const Element* f = top.value[3].as<Element>()) walk.focused = *f;
  if (options.window) {
    if (static_cast<size_t>(*options.window) > windows.size())
      return "the application shows " + std::to_string(windows.size()) + " windows";
    windows = {windows[static_cast<size_t>(*options.window) - 1]};
    menus.clear();
  }

  Json scene = Json::object();
  Json client = {{"key", sceneKey(bundleName)},
                 {"bundleId", app.bundleIdentifier},
                 {"bundle", bundleName},
                 {"pid", app.pid},
                 {"running", true}};
  if (const bool* hidden = top.value[2].as<bool>(); hidden && *hidden) client["hidden"] = true;
  Json windowNodes = Json::array();
  for (const Element& w : windows) {
    auto recorded = walk.node(w, 0);
    if (!recorded) continue;
    // The main window is marked only where it is not the focused one (else it is implied).
    if (mainWindow && *mainWindow == w && !(focusedWindow && *focusedWindow == w))
      (*recorded)["main"] = true;
    windowNodes.push_back(std::move(*recorded));
  }
  Json menuNodes = Json::array();
  for (const Element& m : menus)
    if (auto recorded = walk.node(m, 0)) menuNodes.push_back(std::move(*recorded));
  if (walk.failure) return walk.failure;
  if (walk.webContent) client["chromium"] = true;
  client["windows"] = std::move(windowNodes);
  if (!menuNodes.empty()) client["menus"] = std::move(menuNodes);
  if (front && front->pid == app.pid) scene["front"] = client["key"];
  scene["apps"] = Json::array({std::move(client)});
  out << compactScene(scene);
  out.flush();
  if (!out) return "the scene could not be written";
  return std::nullopt;
}

int runRecord(const std::vector<std::string>& args, const std::string& socketFromEnvironment,
              std::ostream& out, std::ostream& err) {
  RecordOptions options;
  std::string socket = socketFromEnvironment;
  auto bad = [&](const std::string& why) {
    err << "simdesk: " << why << "\n" << kRecordUsage;
    return 2;
  };
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << kRecordUsage;
      return 0;
    }
    bool takesValue = a == "--app" || a == "--window" || a == "--depth" || a == "--socket";
    if (takesValue && i + 1 == args.size()) return bad(a + " needs a value");
    if (a == "--app") {
      options.bundleId = args[++i];
    } else if (a == "--window") {
      options.window = count(args[++i], 1);
      if (!options.window) return bad("--window needs a number from 1");
    } else if (a == "--depth") {
      options.depth = count(args[++i], 0);
      if (!options.depth) return bad("--depth needs a number from 0");
    } else if (a == "--socket") {
      socket = args[++i];
    } else if (a == "--with-values") {
      options.withValues = true;
    } else {
      return bad("record does not take " + a);
    }
  }
  if (options.bundleId.empty()) return bad("record needs --app BUNDLE_ID");
  std::unique_ptr<platform::Platform> desk =
      socket.empty() ? platform::systemPlatform("simdesk")
                     : std::make_unique<platform::sim::RemotePlatform>(socket, "simdesk");
  if (auto why = recordScene(*desk, options, out)) {
    err << "simdesk: " << *why << "\n";
    return 1;
  }
  return 0;
}

}  // namespace simdesk::server
