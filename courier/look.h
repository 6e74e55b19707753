// What one look at the client has read: each request answered once, so that the searches made
// with nothing done in between ask each element once, and the parent of each element a walk
// through it found among an element's children. It ends at every act and with every polling
// pass.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/platform.h"

namespace courier {

class Look {
 public:
  platform::AXResult<platform::Value> attribute(const platform::Element& element,
                                                const std::string& name);
  platform::AXResult<platform::Value::List> attributes(const platform::Element& element,
                                                       const std::vector<std::string>& names);

  // A walk through this look found `child` among the children of `parent`.
  void noteParent(const platform::Element& child, const platform::Element& parent);
  // The parent a walk found for the element, none when no walk listed it.
  std::optional<platform::Element> walkParent(const platform::Element& element) const;

 private:
  using Key = std::tuple<const platform::Platform*, platform::Pid, uint64_t, std::string>;
  std::map<Key, platform::AXResult<platform::Value>> single_;
  std::map<Key, platform::AXResult<platform::Value::List>> multiple_;
  using ElementKey = std::tuple<const platform::Platform*, platform::Pid, uint64_t>;
  std::map<ElementKey, platform::Element> parents_;
};

}  // namespace courier
