// The program's side of the `simdesk` commands: the commands it carries out itself, and for the
// others the request it sends for their words and what it makes of the answer. Which words run
// which of these is the table's (commands.h).
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/wire.h"

namespace simdesk::server {

// The command's words with the options taken out.
struct Parsed {
  std::vector<std::string> words;
  std::optional<std::string> socket;
  std::optional<std::string> bundles;
  std::optional<std::string> svg;    // shot --svg FILE
  std::optional<std::string> trace;  // serve --trace DIR
  std::optional<std::string> html;   // trace DIR --html FILE
  bool realTime = false;
  bool json = false;  // log --json
  // Seconds each accessibility, input and pasteboard request costs (over the scene's figures).
  std::optional<double> latency, inputLatency, pasteboardLatency;
  std::string error;
};

// A number written in full ("1.5"), finite; none for anything else.
std::optional<double> number(const std::string& text);
// A latency: a number of seconds from 0 to 60; none for anything else.
std::optional<double> latencySeconds(const std::string& text);

// "simdesk: WHY", then the usage, on `err`: the status of a bad use, 2.
int badUse(std::ostream& err, const std::string& why);

// Carried out by the program, with the options parsed.
int serveScene(const Parsed& p, std::ostream& out, std::ostream& err);
int writeTrace(const Parsed& p, std::ostream& out, std::ostream& err);
// Carried out by the program, reading options of their own from the whole command line (record's
// is runRecord, record.h).
int diffScenes(const std::vector<std::string>& args, const std::string& socket, std::ostream& out,
               std::ostream& err);

// The request for the command's words (their count already checked), or none with the complaint
// in `why` (a bad use: the usage follows it).
struct Command;
using platform::sim::Writer;
using Ask = std::optional<Writer>;
Ask askWords(const Command& c, const Parsed& p, std::string& why);  // one `act` of the words
Ask askScene(const Command& c, const Parsed& p, std::string& why);  // the same, its scene absolute
Ask askText(const Command& c, const Parsed& p, std::string& why);   // the command's op, its operand
Ask askBare(const Command& c, const Parsed& p, std::string& why);   // the command's op alone
Ask askPointer(const Command& c, const Parsed& p, std::string& why);
Ask askAdvance(const Command& c, const Parsed& p, std::string& why);
Ask askLog(const Command& c, const Parsed& p, std::string& why);
Ask askShot(const Command& c, const Parsed& p, std::string& why);

// What the program makes of a successful answer: the exit status.
using platform::sim::Reader;
int showText(Reader& answer, const Parsed& p, std::ostream& out, std::ostream& err);
int showNothing(Reader& answer, const Parsed& p, std::ostream& out, std::ostream& err);
int showTime(Reader& answer, const Parsed& p, std::ostream& out, std::ostream& err);
int showPasteboard(Reader& answer, const Parsed& p, std::ostream& out, std::ostream& err);
int showPicture(Reader& answer, const Parsed& p, std::ostream& out, std::ostream& err);

}  // namespace simdesk::server
