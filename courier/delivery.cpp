#include "courier/delivery.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "courier/page_classes.h"
#include "courier/pointer.h"
#include "courier/step.h"
#include "platform/input.h"
#include "platform/polling.h"
#include "platform/text.h"

namespace courier {

namespace {

constexpr double kBlankComposerTimeout = 4;
constexpr double kComposerFocusTimeout = 4;
constexpr double kPasteTimeout = 7;
constexpr double kSendButtonTimeout = 4;
constexpr double kTrailingEditTimeout = 4;
constexpr double kNearbyButtonTimeout = 1.5;
// The input and its nearest ancestors among which a send button must stand.
constexpr size_t kInputNeighbourhood = 8;

const std::vector<std::string> kSendLabels = {"发送", "发送消息", "Send", "Send message"};
constexpr const char* kSendClassPart = "send-button";
constexpr const char* kSendClassStart = "sendButton";
constexpr const char* kInputContainerClass = "cr-input-container";
constexpr const char* kWorkBuddySendClass = "cr-send-button";

constexpr double kSentTimeout = 4;

constexpr const char* kNotReady = "新会话输入框未就绪或已有草稿。";
constexpr const char* kInputNotReady = "输入框未就绪，已停止发送。";

// The composer input as the page shows it now, with the reading of the whole page it was found
// in (it must be the page's only text area, so the whole page is read). The first search may
// take the reading that the new session was confirmed in, when nothing has acted since.
struct ShownInput {
  Reading page;
  size_t at = 0;  // the input's entry
  const Read& input() const { return page.entries[at]; }
};

std::optional<ShownInput> currentInput(Client& client) {
  Reading page;
  if (auto kept = std::exchange(client.pageReading, std::nullopt))
    page = std::move(*kept);
  else if (auto area = web(client))
    page = readTree(*area);
  else
    return std::nullopt;
  auto at = inputAt(page);
  if (!at) return std::nullopt;
  return ShownInput{std::move(page), *at};
}

// The composer shows the message (its value as the reading has it).
bool shows(const Client& client, const ShownInput& in) {
  return matchesMessage(client, in.input().value);
}

bool focused(const Element& element) {
  return truth(element, "AXFocused") == true;
}

// The signals that end a tool from outside (the host stopping it, a closed terminal, Control-C).
// While the pasteboard is lent they are held back, so that the user's items are put back first;
// one that came meanwhile is taken once they are, and ends the tool with its usual status.
class HeldEndingSignals {
 public:
  HeldEndingSignals() : ending_(endingSignals()) {
    held_ = ::pthread_sigmask(SIG_BLOCK, &ending_, &before_) == 0;
  }
  ~HeldEndingSignals() {
    if (held_) ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  HeldEndingSignals(const HeldEndingSignals&) = delete;
  HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;

  // One of them has come and waits.
  bool arrived() const {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    for (int s : kEnding)
      if (sigismember(&ending_, s) == 1 && sigismember(&pending, s) == 1) return true;
    return false;
  }

 private:
  static constexpr int kEnding[] = {SIGTERM, SIGHUP, SIGINT};
  // One the process is set to ignore ends nothing: it is left to be ignored, not held.
  static sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEnding) {
      struct sigaction now {};
      if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) continue;
      sigaddset(&set, s);
    }
    return set;
  }
  sigset_t ending_{};
  sigset_t before_{};
  bool held_ = false;
};

// The pasteboard lent to the message. It is put back on every way out, failures included,
// until it has been given back once; the signals that would end the tool wait until then.
class BorrowedPasteboard {
 public:
  explicit BorrowedPasteboard(platform::Platform& desktop)
      : desktop_(desktop), saved_(snapshotPasteboard(desktop)) {}
  ~BorrowedPasteboard() { giveBack(); }
  BorrowedPasteboard(const BorrowedPasteboard&) = delete;
  BorrowedPasteboard& operator=(const BorrowedPasteboard&) = delete;

  // One item: the message as plain text, marked transient so clipboard managers skip it.
  bool write(const std::string& message) {
    const int64_t cleared = desktop_.clearPasteboard();
    bool written = desktop_.writePasteboard(
        {{{{platform::kPlainTextType, message}, {platform::kTransientType, "1"}}}});
    changeCount_ = desktop_.pasteboardChangeCount();
    // A write leaves the count the clear gave; an unreadable count must not stop the restore.
    if (changeCount_ < 0) changeCount_ = cleared;
    lent_ = true;
    return written;
  }
  void giveBack() {
    if (!lent_) return;
    lent_ = false;
    restorePasteboard(desktop_, saved_, changeCount_);
  }
  // The tool is being stopped: the lending ends, and the tool with it once the items are back.
  bool interrupted() const { return signals_.arrived(); }

 private:
  // First made, last undone: the signals are held from before the write until after the
  // restore.
  HeldEndingSignals signals_;
  platform::Platform& desktop_;
  PasteboardSnapshot saved_;
  int64_t changeCount_ = 0;
  bool lent_ = false;
};

// WorkBuddy's composer around an input that holds the message: its send button.
struct Composer {
  Element input;
  Element button;
};

// The home composer's walk: the picker showing the project, and the first send button inside
// the input container.
bool isSendButtonOfComposer(const Read& r) {
  return r.role == "AXButton" && r.hasExactly(kWorkBuddySendClass) && r.labelled(kSendLabels);
}
bool isPickerShowing(const Read& r, const std::string& project) {
  return r.role == "AXPopUpButton" && r.has(kPickerClass) && r.labelled({project});
}

std::optional<Composer> workBuddyComposer(Client& client, const Element& input) {
  auto chain = ancestry(input);
  auto container = std::find_if(chain.begin(), chain.end(), [](const Element& entry) {
    return hasExactly(entry, kInputContainerClass);
  });
  if (container == chain.end()) return std::nullopt;
  // The container's own ancestry is the rest of the input's, unless the input's was cut short.
  std::vector<Element> above(container, chain.end());
  if (chain.size() >= kMostAncestors) above = ancestry(*container);
  auto home = std::find_if(above.begin(), above.end(),
                           [](const Element& entry) { return has(entry, kHomeComposerClass); });
  if (home == above.end()) return std::nullopt;

  // One walk of the home composer: the picker showing the project, and the first send button
  // inside the input container.
  bool showsProject = false;
  std::optional<Element> button;
  walkRead(*home, [&](const Read& r) {
    showsProject = showsProject || isPickerShowing(r, client.request.project);
    if (!button && isSendButtonOfComposer(r) &&
        platform::reaches(r.element, *container, kMostAncestors))
      button = r.element;
    return showsProject && button;
  });
  if (!showsProject) return std::nullopt;
  if (!button) return std::nullopt;
  return Composer{input, *button};
}

// workBuddyComposer for the input of a reading of the page: the container, the home composer
// and its elements are taken from the reading. A composer that the reading does not hold whole
// is read as workBuddyComposer reads it.
std::optional<Composer> workBuddyComposerIn(Client& client, const ShownInput& in) {
  const Reading& page = in.page;
  auto container =
      ancestorIn(page, in.at, [](const Read& r) { return r.hasExactly(kInputContainerClass); });
  auto home = container ? ancestorIn(page, *container,
                                     [](const Read& r) { return r.has(kHomeComposerClass); })
                        : std::nullopt;
  if (!home || !wholeIn(page, *home)) return workBuddyComposer(client, in.input().element);
  bool showsProject = false;
  std::optional<Element> button;
  for (size_t k = *home; k < *home + page.extent[*home]; ++k) {
    const Read& r = page.entries[k];
    showsProject = showsProject || isPickerShowing(r, client.request.project);
    const bool inContainer = k >= *container && k < *container + page.extent[*container];
    if (!button && inContainer && isSendButtonOfComposer(r)) button = r.element;
  }
  if (!showsProject || !button) return std::nullopt;
  return Composer{in.input().element, *button};
}

std::optional<Composer> currentWorkBuddyComposer(Client& client) {
  auto in = currentInput(client);
  if (!in || !shows(client, *in)) return std::nullopt;
  return workBuddyComposerIn(client, *in);
}

// The send took effect: the composer that held the message reads without it, or, when it is
// gone, a whole reading of the page shows no text area holding it. A read that fails shows
// nothing either way: a text area whose text could not be read may still hold the message.
bool messageLeftComposer(Client& client, const Element& composer) {
  if (auto shown = platform::readText(composer, "AXValue")) return !matchesMessage(client, *shown);
  auto area = web(client);
  if (!area) return false;
  Reading page = readTree(*area);
  if (anyFailed(page)) return false;
  return std::none_of(page.entries.begin(), page.entries.end(), [&](const Read& r) {
    return r.role == "AXTextArea" && (r.valueFailed || matchesMessage(client, r.value));
  });
}

// After the send action: the composer is watched until the message has left it.
void confirmSent(Client& client, const Element& composer) {
  client.forgetReadings();
  if (!platform::pollUntil(client.desktop, kSentTimeout, kSlice,
                           [&] { return messageLeftComposer(client, composer); }))
    fail("未能确认消息已发出，可能尚未发送，请在客户端核对草稿。");
}

// WorkBuddy's editor shows the brief followed by the typed space (or the non-breaking space it
// renders a trailing one as). A brief that ends with a line break takes the space in its last,
// empty paragraph: the editor then shows the brief as written followed by the space.
bool showsTrailingSpace(const Client& client, const std::string& value) {
  const std::string& message = *client.request.message;
  const std::string shown = workBuddyBriefText(value);
  const std::string brief = workBuddyBriefText(message);
  for (const char* space : {" ", "\u00A0"})
    if (shown == brief + space || shown == workBuddyBriefText(message + space)) return true;
  return false;
}

void sendToWorkBuddy(Client& client, const ShownInput& confirmed) {
  // The first pass takes the input just confirmed and its reading; later ones read afresh.
  bool firstPass = true;
  auto found = platform::pollUntil(client.desktop, kSendButtonTimeout, kSlice,
                                   "WorkBuddy's composer and its send button", [&] {
                                     if (std::exchange(firstPass, false))
                                       return workBuddyComposerIn(client, confirmed);
                                     return currentWorkBuddyComposer(client);
                                   });
  if (!found) fail("未找到 WorkBuddy 当前项目输入框的发送按钮。");

  std::optional<Element> ready;
  auto enabled = truth(found->button, "AXEnabled");
  if (enabled == true) ready = found->button;
  if (enabled == false) {
    // WorkBuddy enables its send button on typing, not on a paste: one trailing edit, a space
    // typed and taken back, makes it see the content. The input was read and matched by the
    // pass that found the button.
    editKey(client, platform::kKeySpace, found->input);
    auto edited = platform::pollUntil(client.desktop, kTrailingEditTimeout, kSlice,
                                      "the trailing edit shown in the composer",
                                      [&]() -> std::optional<Element> {
                                        auto in = currentInput(client);
                                        if (!in || !showsTrailingSpace(client, in->input().value))
                                          return std::nullopt;
                                        return in->input().element;
                                      });
    if (!edited) fail("WorkBuddy 未确认简报的末尾编辑，请核对草稿。");
    editKey(client, platform::kKeyDelete, *edited);
  }
  if (!ready) {
    ready = platform::pollUntil(client.desktop, kSendButtonTimeout, kSlice,
                                "the send button enabled", [&]() -> std::optional<Element> {
                                  auto current = currentWorkBuddyComposer(client);
                                  if (!current || truth(current->button, "AXEnabled") != true)
                                    return std::nullopt;
                                  return current->button;
                                });
  }
  if (!ready) fail("WorkBuddy 的发送按钮尚未启用，请核对草稿。");
  assertFront(client);
  client.submitted = true;
  click(client, ready);
  confirmSent(client, found->input);
}

bool looksLikeSendButton(const Read& r) {
  if (r.labelled(kSendLabels)) return true;
  for (const auto& c : r.classes)
    if (c.find(kSendClassPart) != std::string::npos || c.starts_with(kSendClassStart)) return true;
  return false;
}

// Some entry of the element's ancestry is one of `near`; the climb stops at the first.
bool sharesAncestor(const Element& element, const std::vector<Element>& near) {
  std::optional<Element> current = element;
  for (size_t entries = 0; current && entries < kMostAncestors; ++entries) {
    if (std::find(near.begin(), near.end(), *current) != near.end()) return true;
    if (entries + 1 < kMostAncestors) current = parent(*current);
  }
  return false;
}

// sharesAncestor for entry i of a reading: the ancestors inside the reading are taken from it,
// the climb goes on by reads above its root.
bool sharesAncestorIn(const Reading& page, size_t i, const std::vector<Element>& near) {
  size_t entries = 0;
  for (std::optional<size_t> at = i; at && entries < kMostAncestors;
       at = parentIn(page, *at), ++entries)
    if (std::find(near.begin(), near.end(), page.entries[*at].element) != near.end()) return true;
  if (entries >= kMostAncestors) return false;
  for (const auto& above :
       platform::ancestry(parent(page.entries[0].element), kMostAncestors - entries))
    if (std::find(near.begin(), near.end(), above) != near.end()) return true;
  return false;
}

// A send button of this composer; `shares` tells whether it shares an ancestor with the input.
bool isSendButtonNear(const Read& r, const std::function<bool()>& shares) {
  return r.role == "AXButton" && looksLikeSendButton(r) && !isDisabled(r.element) && shares();
}

// `page`: the reading of the whole page the input was confirmed in, which the first search
// takes since nothing has acted since.
void sendNearby(Client& client, const Element& confirmed, std::optional<Reading> page) {
  const auto near = platform::ancestry(confirmed, kInputNeighbourhood);
  auto button = platform::pollUntil(
      client.desktop, kNearbyButtonTimeout, kSlice, "the send button beside the composer",
      [&]() -> std::optional<Element> {
        if (auto kept = std::exchange(page, std::nullopt)) {
          for (size_t i = 0; i < kept->entries.size(); ++i) {
            const Read& r = kept->entries[i];
            if (isSendButtonNear(r, [&] { return sharesAncestorIn(*kept, i, near); }))
              return r.element;
          }
          return std::nullopt;
        }
        auto area = web(client);
        if (!area) return std::nullopt;
        std::optional<Element> found;
        walkRead(*area, [&](const Read& r) {
          if (isSendButtonNear(r, [&] { return sharesAncestor(r.element, near); }))
            found = r.element;
          return found.has_value();
        });
        return found;
      });
  if (button) {
    client.submitted = true;
    click(client, button);
  } else {
    // No button of this composer: Return sends, but only into the input that still has focus.
    if (!focused(confirmed)) fail("客户端输入框焦点已变化，已保留草稿。");
    client.submitted = true;
    client.forgetReadings();
    if (auto owner = client.desktop.pidOf(confirmed); owner.ok())
      platform::pressKey(client.desktop, {platform::kKeyReturn, 0}, owner.value);
  }
  confirmSent(client, confirmed);
}

// A paragraph of nothing but zero-width characters (or nothing at all).
bool zeroWidthOnly(std::string_view line) {
  static constexpr std::string_view kZeroWidth[] = {"\uFEFF", "\u200B"};
  while (!line.empty()) {
    auto it = std::find_if(std::begin(kZeroWidth), std::end(kZeroWidth),
                           [&](std::string_view z) { return line.starts_with(z); });
    if (it == std::end(kZeroWidth)) return false;
    line.remove_prefix(it->size());
  }
  return true;
}

// LF, VT, FF, CR, U+0085, U+2028, U+2029 at both ends.
std::string_view trimLineBreaks(std::string_view s) {
  static constexpr std::string_view kBreaks[] = {"\n",     "\v",     "\f",    "\r",
                                                 "\u0085", "\u2028", "\u2029"};
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (auto b : kBreaks) {
      if (s.starts_with(b)) s.remove_prefix(b.size()), trimmed = true;
      if (s.ends_with(b)) s.remove_suffix(b.size()), trimmed = true;
    }
  }
  return s;
}

}  // namespace

std::string workBuddyBriefText(std::string_view text) {
  std::string joined;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (!zeroWidthOnly(line)) joined += line;
    if (end == std::string_view::npos) break;
    joined += '\n';
    start = end + 1;
  }
  return std::string(trimLineBreaks(joined));
}

std::string plainText(std::string_view text) {
  std::string joined;
  for (const auto& piece : platform::splitAtWhiteSpace(platform::trim(text, U"\uFEFF\u200B"))) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  return joined;
}

bool matchesMessage(const Client& client, const Element& input) {
  return matchesMessage(client, text(input, "AXValue"));
}

bool matchesMessage(const Client& client, const std::string& shown) {
  if (!client.request.message) return false;
  if (client.request.provider == "workbuddy")
    return workBuddyBriefText(shown) == workBuddyBriefText(*client.request.message);
  return plainText(shown) == plainText(*client.request.message);
}

std::optional<Element> sendButton(Client& client) {
  auto found = currentWorkBuddyComposer(client);
  if (!found) return std::nullopt;
  return found->button;
}

void editKey(Client& client, uint16_t code, const Element& element) {
  client.forgetReadings();
  assertFront(client);
  if (!focused(element)) fail("WorkBuddy 输入框焦点已变化。");
  platform::pressKey(client.desktop, {code, 0}, client.app.pid);
}

PasteboardSnapshot snapshotPasteboard(platform::Platform& desktop) {
  return {desktop.pasteboardItems()};
}

void restorePasteboard(platform::Platform& desktop, const PasteboardSnapshot& snapshot,
                       int64_t changeCount) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int64_t now = desktop.pasteboardChangeCount();
    if (now < 0) continue;  // unreadable: asked again
    // Someone wrote to it since: what they put there stays.
    if (now != changeCount) return;
    const int64_t cleared = desktop.clearPasteboard();
    if (cleared < 0) continue;
    if (snapshot.items.empty() || desktop.writePasteboard(snapshot.items)) return;
    changeCount = cleared;  // the pasteboard is still ours, empty after our own clear
  }
}

void checkMessage(const Client& client) {
  const auto& message = client.request.message;
  if (!message || plainText(*message).empty()) fail(kNotReady);
  if (message->size() > kMostMessageBytes) fail("说明过长，无法填入新会话。");
}

void send(Client& client) {
  checkMessage(client);
  const std::string& message = *client.request.message;

  auto shown =
      platform::pollUntil(client.desktop, kBlankComposerTimeout, kSlice, "the blank composer input",
                          [&] { return currentInput(client); });
  std::optional<Element> composer;
  if (shown) composer = shown->input().element;
  if (!composer || !blank(*composer)) fail(kNotReady);
  assertFront(client);
  click(client, composer);
  platform::setAttribute(*composer, "AXFocused", true);
  if (!platform::pollUntil(client.desktop, kComposerFocusTimeout, kSlice,
                           "the composer input focused", [&] { return focused(*composer); }))
    fail(kInputNotReady);
  if (!blank(*composer)) fail(kInputNotReady);

  {
    BorrowedPasteboard pasteboard(client.desktop);
    if (!pasteboard.write(message)) fail("无法将说明填入新会话。");
    assertFront(client);
    if (!focused(*composer)) fail("输入框焦点已变化。");
    client.forgetReadings();
    if (auto owner = client.desktop.pidOf(*composer); owner.ok())
      platform::pressKey(client.desktop, {platform::kKeyV, platform::kFlagCommand}, owner.value);
    bool pasted = platform::pollUntil(client.desktop, kPasteTimeout, kSlice,
                                      "the pasted brief shown in the composer", [&] {
                                        if (pasteboard.interrupted()) fail(kInputNotReady);
                                        auto in = currentInput(client);
                                        return in && shows(client, *in);
                                      });
    if (!pasted) fail("未能核对输入框中的项目说明。");
    pasteboard.giveBack();
  }

  // Read as a whole: the send button is looked for next in the same reading.
  auto confirmed = currentInput(client);
  if (!confirmed || !shows(client, *confirmed)) fail("未能确认消息草稿，已停止发送。");
  assertFront(client);

  if (client.request.provider == "workbuddy")
    sendToWorkBuddy(client, *confirmed);
  else {
    const Element input = confirmed->input().element;
    sendNearby(client, input, std::move(confirmed->page));
  }
}

}  // namespace courier
