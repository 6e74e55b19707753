// The desktop's code-signing check: how an application's code is signed, and a requirement
// text in the code-requirement language evaluated against it, as the signing services do.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace simdesk {

// The signature of an application's code.
struct Signing {
  std::string identifier;  // the signing identifier
  // Where the certificate chain ends: "apple" (Apple's own code), "apple generic" (a chain
  // through Apple's root, such as Developer ID), or "" (self-signed, ad hoc, another root).
  std::string anchor;
  // The chain, leaf first: certificate field ("subject.OU", "subject.CN", ...) to value.
  std::vector<std::map<std::string, std::string>> certificates;
  bool valid = true;  // false: the code no longer matches its signature (a modified bundle)
};

inline constexpr int32_t kRequirementFailed = -67050;   // errSecCSReqFailed
inline constexpr int32_t kRequirementInvalid = -67052;  // errSecCSReqInvalid
inline constexpr int32_t kSignatureFailed = -67061;     // errSecCSSignatureFailed
inline constexpr int32_t kNoSuchCode = -67068;          // errSecCSNoSuchCode: no such process

// 0 when the code satisfies the requirement; kRequirementInvalid when the text is not a
// requirement of the supported forms: "anchor apple", "anchor apple generic", "identifier S"
// (also "identifier = S"), "certificate P[F] = S" and "certificate P[F] exists" (P is leaf,
// root, or a position from the leaf, negative from the root; "cert" for short), "always",
// "never", joined by "and", "or", "!" and parentheses. S is a quoted text (\" and \\ escape) or
// a bare word; a leading or trailing "*" in a quoted text matches any suffix or prefix.
int32_t checkRequirement(const Signing* signing, const std::string& requirement);

}  // namespace simdesk
