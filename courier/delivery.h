// Delivering the request's message into the empty composer that `prepare` left, and sending
// it. The text travels through the general pasteboard and one paste keystroke; the user's
// pasteboard is saved before and put back after (unless someone wrote to it meanwhile), and
// once the message is in the composer it is either sent or left there as a draft.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "courier/client.h"

namespace courier {

// The longest message delivered, in bytes: a brief is a page or two, and a longer text would
// hold the user's pasteboard (and the client's editor) for no purpose.
inline constexpr size_t kMostMessageBytes = 1u << 20;

// Refuses, before anything is clicked or borrowed, a request whose message is missing, blank
// (nothing would be sent, and a late paste would send the user's own pasteboard) or longer than
// kMostMessageBytes.
void checkMessage(const Client& client);

// Puts the message in, confirms the composer shows exactly it, and makes the one send action
// (the send button, or Return), setting `submitted` just before it; then waits until the
// composer no longer holds the message, and fails (after the send) when it still does.
void send(Client& client);

// The composer holds the message: both in the brief form for WorkBuddy, the plain form else.
bool matchesMessage(const Client& client, const Element& input);
// The same for the text a composer shows.
bool matchesMessage(const Client& client, const std::string& shown);

// WorkBuddy: the send button of the home composer that holds the message and shows the
// project, or none.
std::optional<Element> sendButton(Client& client);

// One key stroke to the client, only while it is frontmost and `element` has focus.
void editKey(Client& client, uint16_t code, const Element& element);

// WorkBuddy's editor and a message compared as paragraphs: CR LF as LF, a paragraph of nothing
// but U+FEFF and U+200B as an empty one, line breaks trimmed at both ends.
std::string workBuddyBriefText(std::string_view text);
// Other clients: blanks trimmed at both ends (and U+FEFF, U+200B), runs of white space inside
// as one space.
std::string plainText(std::string_view text);

// The user's pasteboard, item by item, and putting it back.
struct PasteboardSnapshot {
  std::vector<platform::PasteboardItem> items;
};
PasteboardSnapshot snapshotPasteboard(platform::Platform& desktop);
// Puts the snapshot back when the change count is still `changeCount`: nobody wrote since. A
// pasteboard request that fails (a count it cannot read, a clear or a write it refuses) is made
// once more, so that one refusal does not cost the user's items.
void restorePasteboard(platform::Platform& desktop, const PasteboardSnapshot& snapshot,
                       int64_t changeCount);

}  // namespace courier
