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

// The composer input as the page shows it now, with the walk of the page it was found in (it
// must be the page's only text area, so the walk goes on to the end of the page unless it finds
// a second one).
struct ShownInput {
  WalkRecord page;
  size_t at = 0;  // the input's entry
  const Entry& input() const { return page.entries[at]; }
};

std::optional<ShownInput> currentInput(Client& client) {
  auto area = web(client);
  if (!area) return std::nullopt;
  InputSearch search = inputIn(client.look, *area);
  if (!search.at) return std::nullopt;
  return ShownInput{std::move(search.record), *search.at};
}

// The composer shows the message (its value as the walk read it).
bool shows(const Client& client, const ShownInput& in) {
  return matchesMessage(client, in.input().text("AXValue"));
}

bool focused(const Element& element) {
  return platform::readAttribute(element, "AXFocused").truth() == true;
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

bool isSendButtonOfComposer(const Entry& entry) {
  return entry.role == "AXButton" && entry.hasExactly(kWorkBuddySendClass) &&
         entry.labelled(kSendLabels);
}
bool isPickerShowing(const Entry& entry, const std::string& project) {
  return entry.role == "AXPopUpButton" && entry.has(kPickerClass) && entry.labelled({project});
}

// The input's container and, in the container's ancestry, the home composer; then one walk of
// the home composer: the picker showing the project, and the first send button inside the
// container.
std::optional<Composer> workBuddyComposer(Client& client, const Element& input) {
  Look& look = client.look;
  auto container = firstInAncestry(
      look, input, [](const Entry& entry) { return entry.hasExactly(kInputContainerClass); });
  if (!container) return std::nullopt;
  auto home = firstInAncestry(look, *container,
                              [](const Entry& entry) { return entry.has(kHomeComposerClass); });
  if (!home) return std::nullopt;

  bool showsProject = false;
  std::optional<Element> button;
  walkRecord(look, *home, [&](const Entry& entry) {
    showsProject = showsProject || isPickerShowing(entry, client.request.project);
    if (!button && isSendButtonOfComposer(entry) &&
        climb(look, entry.element, [&](const Element& up) { return up == *container; }))
      button = entry.element;
    return showsProject && button;
  });
  if (!showsProject || !button) return std::nullopt;
  return Composer{input, *button};
}

std::optional<Composer> currentWorkBuddyComposer(Client& client) {
  auto in = currentInput(client);
  if (!in || !shows(client, *in)) return std::nullopt;
  return workBuddyComposer(client, in->input().element);
}

// The send took effect: the composer that held the message reads without it, or, when it is
// gone, a whole walk of the page shows no text area holding it. A read that fails shows
// nothing either way: a text area whose text could not be read may still hold the message.
bool messageLeftComposer(Client& client, const Element& composer) {
  if (auto shown = platform::readText(composer, "AXValue")) return !matchesMessage(client, *shown);
  auto area = web(client);
  if (!area) return false;
  const WalkRecord page = walkRecord(client.look, *area);
  if (anyFailed(page)) return false;
  return std::none_of(page.entries.begin(), page.entries.end(), [&](const Entry& entry) {
    return entry.role == "AXTextArea" &&
           (entry.valueFailed() || matchesMessage(client, entry.text("AXValue")));
  });
}

// After the send action: the composer is watched until the message has left it.
void confirmSent(Client& client, const Element& composer) {
  client.newLook();
  if (!waitFor(client, kSentTimeout, [&] { return messageLeftComposer(client, composer); }))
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

void sendToWorkBuddy(Client& client) {
  // The first pass looks at the input just confirmed, in the look that confirmed it.
  auto found = waitFor(client, kSendButtonTimeout, "WorkBuddy's composer and its send button",
                       [&] { return currentWorkBuddyComposer(client); });
  if (!found) fail("未找到 WorkBuddy 当前项目输入框的发送按钮。");

  std::optional<Element> ready;
  auto enabled = client.look.attribute(found->button, "AXEnabled").truth();
  if (enabled == true) ready = found->button;
  if (enabled == false) {
    // WorkBuddy enables its send button on typing, not on a paste: one trailing edit, a space
    // typed and taken back, makes it see the content. The input was read and matched by the
    // pass that found the button.
    editKey(client, platform::kKeySpace, found->input);
    auto edited = waitFor(client, kTrailingEditTimeout, "the trailing edit shown in the composer",
                          [&]() -> std::optional<Element> {
                            auto in = currentInput(client);
                            if (!in || !showsTrailingSpace(client, in->input().text("AXValue")))
                              return std::nullopt;
                            return in->input().element;
                          });
    if (!edited) fail("WorkBuddy 未确认简报的末尾编辑，请核对草稿。");
    editKey(client, platform::kKeyDelete, *edited);
  }
  if (!ready) {
    ready = waitFor(
        client, kSendButtonTimeout, "the send button enabled", [&]() -> std::optional<Element> {
          auto current = currentWorkBuddyComposer(client);
          if (!current || client.look.attribute(current->button, "AXEnabled").truth() != true)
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

bool looksLikeSendButton(const Entry& entry) {
  if (entry.labelled(kSendLabels)) return true;
  for (const auto& c : entry.classes())
    if (c.find(kSendClassPart) != std::string::npos || c.starts_with(kSendClassStart)) return true;
  return false;
}

// The first send button of the page that shares an ancestor with the input: one of `near`
// (the input and its nearest ancestors) is in the button's ancestry.
std::optional<Element> sendButtonNear(Client& client, const std::vector<Element>& near) {
  auto area = web(client);
  if (!area) return std::nullopt;
  Look& look = client.look;
  auto isNear = [&](const Element& element) {
    return std::find(near.begin(), near.end(), element) != near.end();
  };
  return firstWhere(look, *area, [&](const Entry& entry) {
    return entry.role == "AXButton" && looksLikeSendButton(entry) &&
           !isDisabled(look, entry.element) && climb(look, entry.element, isNear);
  });
}

// The first search looks in the look the input was confirmed in, since nothing has acted since.
void sendNearby(Client& client, const Element& confirmed) {
  // The input was read by the walk that confirmed it: its ancestry is in the look.
  const auto near = platform::ancestry(confirmed, kInputNeighbourhood, &client.look);
  auto button = waitFor(client, kNearbyButtonTimeout, "the send button beside the composer",
                        [&] { return sendButtonNear(client, near); });
  if (button) {
    client.submitted = true;
    click(client, button);
  } else {
    // No button of this composer: Return sends, but only into the input that still has focus.
    if (!focused(confirmed)) fail("客户端输入框焦点已变化，已保留草稿。");
    client.submitted = true;
    client.newLook();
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
  for (const auto& piece : platform::splitAtWhiteSpace(clean(text))) {
    if (!joined.empty()) joined += ' ';
    joined += piece;
  }
  return joined;
}

bool matchesMessage(const Client& client, const Element& input) {
  return matchesMessage(client, platform::readAttribute(input, "AXValue").text().value_or(""));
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
  client.newLook();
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

  auto shown = waitFor(client, kBlankComposerTimeout, "the blank composer input",
                       [&] { return currentInput(client); });
  std::optional<Element> composer;
  if (shown) composer = shown->input().element;
  if (!composer || !blank(client.look, *composer)) fail(kNotReady);
  assertFront(client);
  click(client, composer);
  client.newLook();
  platform::setAttribute(*composer, "AXFocused", true);
  if (!waitFor(client, kComposerFocusTimeout, "the composer input focused",
               [&] { return focused(*composer); }))
    fail(kInputNotReady);
  if (!blank(client.look, *composer)) fail(kInputNotReady);

  {
    BorrowedPasteboard pasteboard(client.desktop);
    if (!pasteboard.write(message)) fail("无法将说明填入新会话。");
    assertFront(client);
    if (!focused(*composer)) fail("输入框焦点已变化。");
    client.newLook();
    if (auto owner = client.desktop.pidOf(*composer); owner.ok())
      platform::pressKey(client.desktop, {platform::kKeyV, platform::kFlagCommand}, owner.value);
    bool pasted = waitFor(client, kPasteTimeout, "the pasted brief shown in the composer", [&] {
      if (pasteboard.interrupted()) fail(kInputNotReady);
      auto in = currentInput(client);
      return in && shows(client, *in);
    });
    if (!pasted) fail("未能核对输入框中的项目说明。");
    pasteboard.giveBack();
  }

  // Giving the pasteboard back is an act too: the input is read again after it, and the send
  // button is looked for next in the look that confirmed it.
  client.newLook();
  auto confirmed = currentInput(client);
  if (!confirmed || !shows(client, *confirmed)) fail("未能确认消息草稿，已停止发送。");
  assertFront(client);

  if (client.request.provider == "workbuddy")
    sendToWorkBuddy(client);
  else
    sendNearby(client, confirmed->input().element);
}

}  // namespace courier
