// What one look at Codex has read: every answer to an attribute request, kept so that the
// searches and checks made with nothing done in between ask each element once. A wait makes a
// new one for each of its tries; an act ends it, since what is read after an act is read afresh.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.h"

namespace pruner {

class Reading {
 public:
  // The answer Codex gave to this request in this look, asked on first use.
  platform::AXResult<platform::Value> attribute(const platform::Element& element,
                                                const std::string& name);
  platform::AXResult<platform::Value::List> attributes(const platform::Element& element,
                                                       const std::vector<std::string>& names);

 private:
  // The element and the names asked for, joined by commas.
  using Key = std::tuple<const platform::Platform*, platform::Pid, uint64_t, std::string>;
  std::map<Key, platform::AXResult<platform::Value>> single_;
  std::map<Key, platform::AXResult<platform::Value::List>> multiple_;
};

}  // namespace pruner
