#include "simdesk/open_panel.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/bundle.h"
#include "platform/text.h"

namespace simdesk {
namespace {

namespace fs = std::filesystem;
using platform::Pid;

using platform::kKey3, platform::kKeyG, platform::kKeyReturn, platform::kKeyEscape;
constexpr size_t kRowsPerColumn = 40;  // a column shows at most this many folders

// One open panel: what it shows and the nodes it changes.
struct Panel {
  OpenPanelOptions options;
  Pid client = 0;
  FolderChosen onChosen;
  std::string shown;  // canonical path of the folder the panel shows
  // What the deepest column of the browser selects: the panel's choice in column view.
  std::vector<std::string> selection;
  bool closing = false;     // confirmed; it goes once its closing delay has passed
  uint64_t selections = 0;  // selection changes so far (a late enabling checks it is still due)
  NodeId window = 0, where = 0, list = 0, browser = 0, ok = 0;
  NodeId goTo = 0, field = 0;  // the Go-to sheet (or the bare field) and its path field
  uint64_t rows = 0;           // row keys made so far
};
using PanelRef = std::shared_ptr<Panel>;

// The name the panel shows for a folder: the volume's name for "/", else the last component
// composed, with ":" shown as "/" as the desktop shows it.
std::string displayName(const Panel& p, const std::string& folder) {
  if (folder == "/") return p.options.volumeName;
  std::string name = platform::nfc(fs::path(folder).filename().string());
  std::replace(name.begin(), name.end(), ':', '/');
  return name;
}

// The folders a column lists: visible subfolders in name order, at most kRowsPerColumn, plus
// `keep` (the next folder of the path) wherever it falls.
std::vector<std::string> subfolders(const std::string& folder, const std::string& keep) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code dirError;
    if (it->is_directory(dirError)) out.push_back(it->path().string());
  }
  std::sort(out.begin(), out.end());
  if (out.size() > kRowsPerColumn) {
    bool kept =
        std::find(out.begin(), out.begin() + kRowsPerColumn, keep) != out.begin() + kRowsPerColumn;
    out.resize(kRowsPerColumn);
    if (!keep.empty() && !kept) out.push_back(keep);
  }
  return out;
}

std::string rowKey(Panel& p) {
  return "openPanel.row" + std::to_string(++p.rows);
}

NodeSpec row(Panel& p, const std::string& path, std::string& key) {
  key = rowKey(p);
  return node("AXRow", key).title(displayName(p, path)).url(platform::fileUrl(path, true));
}

// A column listing `folder`, with the rows of `selected` (paths) selected.
NodeSpec column(Panel& p, const std::string& folder, const std::vector<std::string>& selected) {
  NodeSpec list = node("AXList");
  std::vector<std::string> selectedKeys;
  for (const auto& sub : subfolders(folder, selected.empty() ? "" : selected.front())) {
    std::string key;
    list.child(row(p, sub, key));
    if (std::find(selected.begin(), selected.end(), sub) != selected.end())
      selectedKeys.push_back(key);
  }
  return list.refs("AXSelectedChildren", selectedKeys);
}

// The first visible folder beside `folder` in its parent, if any.
std::optional<std::string> sibling(const std::string& folder) {
  if (folder == "/") return std::nullopt;
  for (const auto& other : subfolders(fs::path(folder).parent_path().string(), folder))
    if (other != folder) return other;
  return std::nullopt;
}

// Columns from "/" down to the shown folder: each column selects the next folder on the path;
// the last lists the shown folder's own subfolders with nothing selected.
std::vector<NodeSpec> columns(Panel& p) {
  std::vector<std::string> chain;
  for (fs::path at = p.shown;; at = at.parent_path()) {
    chain.insert(chain.begin(), at.string());
    if (at == at.root_path()) break;
  }
  std::vector<NodeSpec> out;
  p.selection.clear();
  for (size_t i = 0; i < chain.size(); ++i) {
    std::vector<std::string> selected;
    if (i + 1 < chain.size()) {
      const bool last = i + 2 == chain.size();
      auto other = last && (p.options.selectSibling || p.options.selectElsewhere)
                       ? sibling(chain[i + 1])
                       : std::nullopt;
      if (!(other && p.options.selectElsewhere)) selected.push_back(chain[i + 1]);
      if (other) selected.push_back(*other);
      if (last) p.selection = selected;
    }
    out.push_back(column(p, chain[i], selected));
  }
  return out;
}

std::vector<NodeSpec> listRows(Panel& p) {
  std::vector<NodeSpec> out;
  for (const auto& sub : subfolders(p.shown, "")) {
    std::string key;
    out.push_back(row(p, sub, key));
  }
  return out;
}

void focusView(Desktop& desk, const Panel& p) {
  desk.focus(desk.shown(Target(p.browser)) ? Target(p.browser) : Target(p.list));
}

// What confirming the panel delivers: the one item the browser selects in column view, the
// shown folder in list view; none while the selection holds several items (or none).
std::optional<std::string> choice(const Desktop& desk, const Panel& p) {
  if (!desk.shown(Target(p.browser))) return p.shown;
  if (p.selection.size() == 1) return p.selection.front();
  return std::nullopt;
}

// The default button is enabled only while the selection gives a choice (after the panel's
// enabling delay, when it has one).
void updateButton(Desktop& desk, const PanelRef& p) {
  const uint64_t round = ++p->selections;
  const bool allowed = choice(desk, *p) && !p->options.buttonDisabled;
  if (!allowed || p->options.enableDelay <= 0) {
    desk.set(Target(p->ok), "AXEnabled", allowed);
    return;
  }
  desk.set(Target(p->ok), "AXEnabled", false);
  desk.after(p->options.enableDelay, [&desk, p, round] {
    if (p->selections == round) desk.set(Target(p->ok), "AXEnabled", true);
  });
}

void showFolder(Desktop& desk, const PanelRef& p, const std::string& folder) {
  p->shown = folder;
  desk.set(Target(p->where), "AXValue", displayName(*p, folder));
  desk.fill(Target(p->list), listRows(*p));
  desk.fill(Target(p->browser), columns(*p));
  updateButton(desk, p);
}

bool goToOpen(const Desktop& desk, const Panel& p) {
  return p.goTo && desk.find(Target(p.goTo)).has_value();
}

void closeSheet(Desktop& desk, Panel& p) {
  if (goToOpen(desk, p)) desk.remove(Target(p.goTo));
  p.goTo = p.field = 0;
  focusView(desk, p);
}

// The typed text as a folder: "~" is the home folder; anything that is not a directory is not.
std::optional<std::string> typedFolder(const std::string& text) {
  std::string path = text;
  if (path == "~" || path.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    path = std::string(home ? home : "/") + path.substr(1);
  }
  auto canonical = platform::canonicalPath(path);
  std::error_code ec;
  if (!canonical || !fs::is_directory(*canonical, ec)) return std::nullopt;
  return canonical;
}

void goToTyped(Desktop& desk, const PanelRef& p) {
  if (!goToOpen(desk, *p)) return;
  auto text = desk.attribute(Target(p->field), "AXValue");
  const std::string* typed = text ? text->as<std::string>() : nullptr;
  if (typed && p->options.onGoTo) p->options.onGoTo(*typed);
  auto folder = typed ? typedFolder(*typed) : std::nullopt;
  if (!folder) return;  // the sheet stays up, as when the folder cannot be found
  auto go = [&desk, p, folder = *folder] {
    if (!goToOpen(desk, *p)) return;
    closeSheet(desk, *p);
    showFolder(desk, p, folder);
  };
  if (p->options.goToDelay > 0)
    desk.after(p->options.goToDelay, go);
  else
    go();
}

NodeSpec pathField(const PanelRef& p) {
  return node(p->options.comboBox ? "AXComboBox" : "AXTextField", "openPanel.path")
      .ident("PathTextField")
      .value("")
      .frame(230, 210, 340, 22)
      .onKey(kKeyReturn, 0, {call([p](Context& c) { goToTyped(c.desk, p); })});
}

NodeSpec sheet(const PanelRef& p) {
  return node("AXSheet", "openPanel.sheet")
      .ident("GoToWindow")
      .frame(210, 150, 380, 120)
      .kids({node("AXStaticText").value("前往文件夹：").frame(230, 180, 200, 18), pathField(p),
             node("AXButton").title("前往").frame(500, 240, 70, 22)})
      .onKey(kKeyEscape, 0, {call([p](Context& c) { closeSheet(c.desk, *p); })});
}

void openGoTo(Desktop& desk, const PanelRef& p) {
  if (goToOpen(desk, *p)) return;
  auto added = desk.append(Target(p->window), p->options.fieldInPanel ? pathField(p) : sheet(p));
  if (!added) return;
  p->goTo = *added;
  p->field = desk.find("openPanel.path").value_or(0);  // the field just made
  desk.focus(Target(p->field));
}

void toColumnView(Desktop& desk, const PanelRef& p) {
  if (goToOpen(desk, *p)) return;
  desk.hide(Target(p->list));
  desk.show(Target(p->browser));
  desk.focus(Target(p->browser));
  updateButton(desk, p);
}

void closePanel(Desktop& desk, const Panel& p) {
  if (p.options.attachedSheet)
    desk.remove(Target(p.window));
  else
    desk.closeWindow(Target(p.window));
}

void confirm(Desktop& desk, const PanelRef& p) {
  if (p->options.staysOpen || p->closing) return;
  auto chosen = choice(desk, *p);
  if (!chosen) return;
  p->closing = true;
  auto finish = [&desk, p, folder = *chosen] {
    closePanel(desk, *p);
    if (!p->options.folderText.empty()) {
      desk.set(Target(p->options.folderText), "AXValue", folder);
      desk.show(Target(p->options.folderText));
    }
    desk.signal(p->client, "folderChosen",
                {{"folder", folder}, {"folderName", displayName(*p, folder)}});
    if (p->onChosen) p->onChosen(desk, p->client, folder);
  };
  if (p->options.closeDelay > 0)
    desk.after(p->options.closeDelay, finish);
  else
    finish();
}

// Return in the panel (not in its Go-to sheet) is the default button, when it is enabled.
void confirmByKey(Desktop& desk, const PanelRef& p) {
  auto enabled = desk.attribute(Target(p->ok), "AXEnabled");
  if (enabled && enabled->as<bool>() && *enabled->as<bool>()) confirm(desk, p);
}

void cancel(Desktop& desk, const PanelRef& p) {
  if (p->closing) return;
  closePanel(desk, *p);
  desk.signal(p->client, "panelCancelled");
}

NodeSpec panelWindow(const PanelRef& p) {
  const bool columns = p->options.columnView;
  auto list = node("AXOutline", "openPanel.list").ident("ListView").frame(220, 140, 760, 380);
  auto browser =
      node("AXBrowser", "openPanel.browser").ident("ColumnView").frame(220, 140, 760, 380);
  (columns ? list : browser).hide();
  NodeSpec panel = p->options.attachedSheet
                       ? node("AXSheet", "openPanel")
                       : window("打开", "openPanel").subrole(p->options.subrole);
  return panel.ident("open-panel")
      .frame(200, 100, 800, 500)
      .kids({node("AXPopUpButton", "openPanel.where").ident("where popup").frame(420, 110, 200, 22),
             list, browser,
             node("AXButton", "openPanel.cancel")
                 .ident("CancelButton")
                 .title("取消")
                 .frame(800, 560, 80, 24)
                 .on(Trigger::Press, {call([p](Context& c) { cancel(c.desk, p); })}),
             node("AXButton", "openPanel.ok")
                 .ident("OKButton")
                 .title("打开")
                 .enabled(true)
                 .frame(890, 560, 80, 24)
                 .on(Trigger::Press, {call([p](Context& c) { confirm(c.desk, p); })})})
      .onKey(kKeyReturn, 0, {call([p](Context& c) { confirmByKey(c.desk, p); })})
      .onKey(kKey3, platform::kFlagCommand, {call([p](Context& c) { toColumnView(c.desk, p); })})
      .onKey(kKeyG, platform::kFlagCommand | platform::kFlagShift,
             {call([p](Context& c) { openGoTo(c.desk, p); }).after(p->options.sheetDelay)});
}

std::string startFolder(const std::string& folder) {
  const char* home = std::getenv("HOME");
  if (auto canonical = typedFolder(folder.empty() ? std::string(home ? home : "/") : folder))
    return *canonical;
  return "/";
}

}  // namespace

std::optional<NodeId> openPanel(Desktop& desk, Pid client, const OpenPanelOptions& options,
                                FolderChosen onChosen) {
  // Held by the desktop, so that a snapshot taken while the panel is up saves what it shows.
  PanelRef p = desk.keep(Panel{});
  p->options = options;
  p->client = client;
  p->onChosen = std::move(onChosen);
  std::optional<NodeId> window;
  if (options.attachedSheet) {
    if (auto front = desk.focusedWindow(client))
      window = desk.append(Target(*front), panelWindow(p));
  } else {
    window = desk.openWindow(client, panelWindow(p));
  }
  if (!window) return std::nullopt;
  p->window = *window;
  p->where = desk.find("openPanel.where").value_or(0);
  p->list = desk.find("openPanel.list").value_or(0);
  p->browser = desk.find("openPanel.browser").value_or(0);
  p->ok = desk.find("openPanel.ok").value_or(0);
  showFolder(desk, p, startFolder(options.folder));
  focusView(desk, *p);
  if (options.sheetOpen) openGoTo(desk, p);
  return window;
}

OpenPanelOptions openPanelOptions(const std::map<std::string, std::string>& args) {
  auto arg = [&](const char* name) {
    auto it = args.find(name);
    return it == args.end() ? std::string() : it->second;
  };
  OpenPanelOptions o;
  o.folder = arg("folder");
  o.columnView = arg("view") == "column";
  o.sheetOpen = arg("sheet") == "open";
  o.fieldInPanel = arg("field") == "panel";
  o.comboBox = arg("pathRole") == "AXComboBox";
  o.staysOpen = arg("press") == "ignored";
  o.selectSibling = arg("selection") == "sibling";
  o.selectElsewhere = arg("selection") == "elsewhere";
  o.buttonDisabled = arg("button") == "disabled";
  o.attachedSheet = arg("attach") == "sheet";
  if (!arg("volume").empty()) o.volumeName = arg("volume");
  auto seconds = [&](const char* name) {
    return std::max(0.0, std::strtod(arg(name).c_str(), nullptr));
  };
  o.closeDelay = seconds("closeDelay");
  o.enableDelay = seconds("enableDelay");
  o.goToDelay = seconds("goToDelay");
  o.folderText = arg("folderText");
  if (!arg("subrole").empty()) o.subrole = arg("subrole");
  if (!arg("sheetDelay").empty()) o.sheetDelay = std::strtod(arg("sheetDelay").c_str(), nullptr);
  return o;
}

void installOpenPanel(Desktop& desk, FolderChosen onChosen) {
  desk.registerHook("openPanel", [onChosen](Context& c) {
    openPanel(c.desk, c.pid, openPanelOptions(c.args), onChosen);
  });
}

void signalStart(Desktop& desk) {
  if (auto front = desk.frontmost()) desk.signal(*front, "start");
}

}  // namespace simdesk
