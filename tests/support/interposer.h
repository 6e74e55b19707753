// A platform that passes every call on to another, and lets a test act as the user at three
// moments: when the tool checks its right, right after the tool read an attribute, and right
// after it wrote one.
#pragma once

#include <functional>
#include <string>

#include "platform/forwarding.h"

namespace testsupport {

class Interposer : public platform::ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  std::function<void()> onTrust = [] {};
  std::function<void(const std::string& attribute)> afterRead = [](const std::string&) {};
  std::function<void(const std::string& attribute)> afterWrite = [](const std::string&) {};

  bool isProcessTrusted() override {
    onTrust();
    return ForwardingPlatform::isProcessTrusted();
  }
  platform::AXResult<platform::Value> copyAttribute(const platform::Element& e,
                                                    const std::string& n) override {
    auto answer = ForwardingPlatform::copyAttribute(e, n);
    afterRead(n);
    return answer;
  }
  platform::AXError setAttribute(const platform::Element& e, const std::string& n,
                                 const platform::Value& v) override {
    platform::AXError answer = ForwardingPlatform::setAttribute(e, n, v);
    afterWrite(n);
    return answer;
  }
};

}  // namespace testsupport
