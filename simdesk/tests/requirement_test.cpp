// The code-requirement check against a signature: the forms the signing services accept, their
// verdicts, and texts that are not requirements at all.
#include <gtest/gtest.h>

#include "simdesk/requirement.h"
#include "tests/support/scene.h"

namespace simdesk {
namespace {

// A complete signature that satisfies kVendor. It is returned by value, so each test can change
// one property of its own copy.
Signing codex() {
  Signing s;
  s.identifier = "com.openai.codex";
  s.anchor = "apple generic";
  // The order matters: the leaf comes first and the root last, and a numbered position counts from
  // the leaf starting at 0. "cert 1" is therefore the certification authority, and position 5 lies
  // past this chain of three.
  s.certificates = {{{"subject.OU", "2DC432GLL2"}, {"subject.CN", "Developer ID Application"}},
                    {{"subject.CN", "Developer ID Certification Authority"}},
                    {{"subject.CN", "Apple Root CA"}}};
  return s;
}

// All three conditions are joined with "and", so breaking any one of them is enough to turn the
// verdict.
constexpr const char* kVendor =
    "anchor apple generic and identifier \"com.openai.codex\" and "
    "certificate leaf[subject.OU] = \"2DC432GLL2\"";

TEST(Requirement, VerdictsOfEachForm) {
  Signing signedByVendor = codex();
  Signing otherTeam = codex();
  // Only the team in the leaf changes; identifier and anchor still match, so the failure comes
  // from the last condition alone.
  otherTeam.certificates[0]["subject.OU"] = "A1B2C3D4E5";
  Signing adHoc = codex();
  adHoc.anchor = "";
  Signing modified = codex();
  // A broken signature has a verdict of its own, kSignatureFailed, which keeps it apart from an
  // intact signature that does not meet the requirement.
  modified.valid = false;
  Signing apple = codex();
  // The relation goes one way: anchor "apple" satisfies "anchor apple generic", while "apple
  // generic" does not satisfy "anchor apple".
  apple.anchor = "apple";

  struct Case {
    const char* what;
    // A pointer, so that null can stand for code without a signature.
    const Signing* signing;
    const char* requirement;
    int32_t code;
  } cases[] = {
      {"the vendor's requirement", &signedByVendor, kVendor, 0},
      {"another team", &otherTeam, kVendor, kRequirementFailed},
      {"not through Apple's root", &adHoc, kVendor, kRequirementFailed},
      {"a modified bundle", &modified, kVendor, kSignatureFailed},
      {"no signature at all", nullptr, kVendor, kRequirementFailed},
      {"Apple's own code satisfies generic", &apple, kVendor, 0},
      {"Developer ID is not Apple's own", &signedByVendor, "anchor apple", kRequirementFailed},
      {"identifier with =", &signedByVendor, "identifier = com.openai.codex", 0},
      {"identifier prefix wildcard", &signedByVendor, "identifier \"com.openai.*\"", 0},
      {"identifier is exact", &signedByVendor, "identifier \"com.openai\"", kRequirementFailed},
      {"root certificate", &signedByVendor, "certificate root[subject.CN] = \"Apple Root CA\"", 0},
      {"position from the leaf", &signedByVendor,
       "cert 1[subject.CN] = \"Developer ID Certification Authority\"", 0},
      {"position past the chain", &signedByVendor, "certificate 5[subject.CN] exists",
       kRequirementFailed},
      {"field exists", &signedByVendor, "certificate leaf[subject.OU] exists", 0},
      {"missing field", &signedByVendor, "certificate leaf[subject.O] exists", kRequirementFailed},
      {"or", &otherTeam,
       "certificate leaf[subject.OU] = \"2DC432GLL2\" or identifier \"com.openai.codex\"", 0},
      {"not, parentheses", &otherTeam, "!(anchor apple) and (never or always)", 0},
      {"and binds tighter than or", &otherTeam, "always or never and never", 0},
      {"unterminated quote", &signedByVendor, "identifier \"com.openai.codex", kRequirementInvalid},
      {"unknown form", &signedByVendor, "team \"2DC432GLL2\"", kRequirementInvalid},
      {"dangling and", &signedByVendor, "anchor apple generic and", kRequirementInvalid},
      {"missing bracket", &signedByVendor, "certificate leaf subject.OU = x", kRequirementInvalid},
      {"empty text", &signedByVendor, "", kRequirementInvalid},
  };
  // The precedence row works because "and" is applied first: always or (never and never) is true
  // and gives 0, whereas reading from left to right would give (always or never) and never, which
  // is false. A position past the chain or a missing field is a failed requirement, while text
  // that cannot be parsed is an invalid one.
  for (const Case& c : cases)
    EXPECT_EQ(checkRequirement(c.signing, c.requirement), c.code) << c.what;
}

TEST(Requirement, TheDesktopChecksRunningAppsBySignature) {
  Scene scene;
  scene.add(app("codex", "com.openai.codex", "Codex.app").signedAs(codex()));
  testsupport::SimDesk sim(scene);
  ASSERT_TRUE(sim.ok()) << sim.error();
  platform::Platform& p = sim.tool("sidebar-pruner");
  // The same verdicts, now reached through the platform interface a tool uses, which names the
  // running app by its process id.
  EXPECT_EQ(p.checkSignature(sim.pid("codex"), kVendor), 0);
  EXPECT_EQ(p.checkSignature(sim.pid("codex"), "identifier \"com.openai.chat\""),
            kRequirementFailed);
  EXPECT_EQ(p.checkSignature(sim.pid("codex"), "anchor apple generic and"), kRequirementInvalid);
}

TEST(Requirement, SceneSigningIsParsed) {
  // One certificate is enough here: kVendor looks only at the leaf, and the anchor is given as
  // text instead of being worked out from the chain.
  auto parsed = parseScene(R"({"apps": [{"key": "codex", "bundleId": "com.openai.codex",
      "bundle": "Codex.app", "signing": {"identifier": "com.openai.codex",
      "anchor": "apple generic", "certificates": [{"subject.OU": "2DC432GLL2"}]}}]})");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  // The signing is optional, so its presence is asserted before it is dereferenced below.
  ASSERT_TRUE(parsed.scene->apps[0].signing);
  EXPECT_EQ(checkRequirement(&*parsed.scene->apps[0].signing, kVendor), 0);

  // An anchor outside the accepted words is refused while parsing, so it cannot turn up later as a
  // puzzling verdict.
  auto wrongAnchor = parseScene(R"({"apps": [{"key": "codex", "bundleId": "com.openai.codex",
      "bundle": "Codex.app", "signing": {"anchor": "apple-ish"}}]})");
  EXPECT_FALSE(wrongAnchor.ok());
}

}  // namespace
}  // namespace simdesk
