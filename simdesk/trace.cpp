// Writing a trace as the desktop records it. Each line is the log entry as `simdesk log --json`
// gives it, with its place ("seq") and, for an act, its picture's file and mark. A picture the
// same as the one before it is not written again: the act names the earlier file.
#include "simdesk/trace.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "simdesk/log_json.h"

namespace simdesk {
namespace {

const ShownElement* elementWith(const Screen& screen, const LogEntry& e) {
  for (const auto& w : screen.windows)
    if (w.pid == e.pid)
      for (const auto& el : w.elements)
        if (el.id == e.node) return &el;
  return nullptr;
}

const ShownElement* focusedIn(const Screen& screen, platform::Pid pid) {
  for (const auto& w : screen.windows)
    if (w.pid == pid)
      for (const auto& el : w.elements)
        if (el.focused) return &el;
  return nullptr;
}

nlohmann::json frameJson(const std::optional<Rect>& r) {
  if (!r) return nullptr;
  return {r->x, r->y, r->width, r->height};
}

class Writer {
 public:
  explicit Writer(std::filesystem::path dir) : dir_(std::move(dir)) {}

  std::optional<std::string> open() {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    std::filesystem::remove_all(dir_ / "pictures", ec);
    if (!std::filesystem::create_directories(dir_ / "pictures", ec) || ec)
      return "cannot make " + (dir_ / "pictures").string();
    out_.open(dir_ / "trace.jsonl", std::ios::binary | std::ios::trunc);
    if (!out_) return "cannot write " + (dir_ / "trace.jsonl").string();
    return std::nullopt;
  }

  void add(const LogEntry& entry, const Screen* before) {
    nlohmann::json line = entryJson(entry);
    line["seq"] = seq_;
    if (before) {
      Mark mark = markOf(entry, *before);
      std::string picture = svg(*before, mark);
      if (picture != lastPicture_) {
        char name[32];
        std::snprintf(name, sizeof name, "pictures/%06lld.svg", static_cast<long long>(seq_));
        std::ofstream file(dir_ / name, std::ios::binary);
        file << picture;
        lastPicture_ = std::move(picture);
        lastName_ = name;
      }
      line["picture"] = lastName_;
      line["mark"] = {{"frame", frameJson(mark.frame)},
                      {"point", mark.point ? nlohmann::json{mark.point->x, mark.point->y}
                                           : nlohmann::json(nullptr)}};
    }
    out_ << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    out_.flush();
    ++seq_;
  }

 private:
  std::filesystem::path dir_;
  std::ofstream out_;
  int64_t seq_ = 0;
  std::string lastPicture_, lastName_;
};

}  // namespace

Mark markOf(const LogEntry& act, const Screen& before) {
  Mark mark;
  if (act.op == "performAction" || act.op == "setAttribute") {
    if (const ShownElement* e = elementWith(before, act)) mark.frame = e->frame;
  } else if (act.op == "postKey") {
    // The key goes to the app named after "to=", else to the frontmost one (the entry's pid).
    platform::Pid pid = act.pid;
    if (size_t to = act.name.find(" to="); to != std::string::npos)
      pid = std::atoi(act.name.c_str() + to + 4);
    if (const ShownElement* e = focusedIn(before, pid)) mark.frame = e->frame;
  } else if (act.op == "postMouse") {
    int type = 0;
    double x = 0, y = 0;
    if (std::sscanf(act.name.c_str(), "%d %lf,%lf", &type, &x, &y) == 3)
      mark.point = platform::Point{x, y};
  }
  return mark;
}

std::optional<std::string> traceInto(Desktop& desk, const std::string& dir) {
  auto writer = std::make_shared<Writer>(dir);
  if (auto error = writer->open()) return error;
  desk.watch([writer](const LogEntry& entry, const Screen* before) { writer->add(entry, before); });
  return std::nullopt;
}

}  // namespace simdesk
