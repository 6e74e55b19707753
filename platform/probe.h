// The probe of a tool's recognisers: after a client's update, the first thing to run. Each tool
// runs every element search of its flows that needs no act against the desktop as it is, and
// reports one line per search: found once (with where), not found, or ambiguous (with where each
// match is). Reading only: a probe never presses, types, writes or borrows the pasteboard.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

class Probe {
 public:
  // The search named `recogniser` gave these matches: none, one, or several.
  void matched(const std::string& recogniser, const std::vector<Element>& matches);
  // A search whose matches are a list the flows expect any number of (a project's rows):
  // "found      RECOGNISER: N: ...", or not found when empty.
  void listed(const std::string& recogniser, const std::vector<Element>& matches);
  // The search could not run, or found nothing, for this reason (the tool's own words).
  void notFound(const std::string& recogniser, const std::string& why = {});
  // The report, one line per search in the order they ran (no line feed after the last):
  //   "found      RECOGNISER: AXButton "Save" at 796,552 80x32"
  //   "not found  RECOGNISER"
  //   "ambiguous  RECOGNISER: 2 matches: ...; ..."
  std::string text() const;
  // How many searches found nothing, or more than one match.
  int problems() const { return problems_; }

 private:
  std::vector<std::string> lines_;
  int problems_ = 0;
};

// Where an element is, as a person finds it on screen: its role, its first label (title,
// description, value) and its frame; one read.
std::string whereOf(const Element& element);

}  // namespace platform
