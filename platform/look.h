// One look at a client: every attribute request answered once, so that the searches and checks
// made with nothing done in between ask each element once. A single-attribute request for a name
// that a complete row of the same element already holds is answered from that row.
//
// A look ends at every act: after pressing, typing, writing a value or the pasteboard, or
// activating, the caller makes a new one (or calls `forget`), since what is read after an act is
// read afresh. It ends with every polling pass too: `pollUntil` hands a body that takes a
// `Look&` a fresh one each pass (platform/polling.h). A look never asks more than the reads it
// stands for would: it only removes repeats.
//
//   platform::Look look;
//   platform::walk(window, rules(&look), visit);          // each node's row kept
//   auto title = platform::read(found, "AXTitle", &look);  // answered from the row
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ax.h"
#include "platform/platform.h"

namespace platform {

class Look {
 public:
  Look() = default;
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;
  Look(Look&&) = default;
  Look& operator=(Look&&) = default;

  // The answer to this request in this look, asked on first use.
  Answer attribute(const Element& element, const std::string& name);
  const Row& row(const Element& element, const std::vector<std::string>& names);

  // Ends the look: every later request is asked again.
  void forget();

 private:
  using ElementKey = std::tuple<const Platform*, Pid, uint64_t>;
  using RowKey = std::pair<ElementKey, std::vector<std::string>>;
  // A row's key, or the names asked for now beside their element, compared alike: a look-up
  // copies no names.
  struct RowKeyLess {
    using is_transparent = void;
    using Asked = std::pair<ElementKey, const std::vector<std::string>*>;
    static auto view(const RowKey& k) { return std::tie(k.first, k.second); }
    static auto view(const Asked& a) { return std::tie(a.first, *a.second); }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return view(a) < view(b);
    }
  };
  std::map<std::pair<ElementKey, std::string>, Answer> single_;
  std::map<RowKey, Row, RowKeyLess> rows_;
  // The complete rows of each element, in the order they were read.
  std::map<ElementKey, std::vector<const Row*>> rowsOf_;
};

}  // namespace platform
