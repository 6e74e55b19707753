// Seeing what a tool saw: `simdesk shot`, traces of served runs and their page.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "simdesk/picture.h"
#include "simdesk/server/trace_page.h"
#include "simdesk/trace.h"
#include "tests/support/process.h"
#include "tests/support/scene.h"
#include "tests/support/svg.h"

namespace {

using testsupport::ProcessResult;

// A file that cannot be opened reads as an empty string, so a missing output fails the caller's
// comparison instead of throwing. Binary mode keeps every byte as written, which the PNG signature
// check needs.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The command draws the served desktop as the desktop itself does, whole or one app's windows.
TEST(SimdeskShot, WritesThePictureOfTheServedDesktop) {
  testsupport::SimDesk sim("workbuddy-main.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  testsupport::ServedDesktop served(sim.desk);
  ASSERT_TRUE(served.ok()) << served.error();
  testsupport::TempDir dir;

  // The expected picture is drawn in this process from the same sim.desk the server serves, and
  // the two are compared byte for byte.
  ProcessResult whole = served.run("simdesk", {"shot", "--svg", dir / "desk.svg"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(readFile(dir / "desk.svg"), simdesk::svg(sim.desk.screen()));

  // Naming an app limits the picture to the windows of that app's process. The rect check below
  // keeps two equal but empty pictures from passing.
  ProcessResult one = served.run("simdesk", {"shot", "workbuddy", "--svg", dir / "wb.svg"});
  ASSERT_EQ(one.status, 0) << one.err;
  std::string picture = readFile(dir / "wb.svg");
  EXPECT_EQ(picture, simdesk::svg(sim.desk.screen(*sim.desk.pidOf("workbuddy"))));
  EXPECT_FALSE(testsupport::svgTags(testsupport::readSvg(picture), "rect").empty());

  // Exit status 1 means the app was not found. Status 2 means the command line was wrong: shot
  // without --svg, or --svg given to dump.
  EXPECT_EQ(served.run("simdesk", {"shot", "nobody", "--svg", dir / "x.svg"}).status, 1);
  ProcessResult noFile = served.run("simdesk", {"shot"});
  EXPECT_EQ(noFile.status, 2);
  EXPECT_NE(noFile.err.find("shot needs --svg FILE"), std::string::npos) << noFile.err;
  EXPECT_EQ(served.run("simdesk", {"dump", "--svg", dir / "y.svg"}).status, 2);
}

// The trace of two runs that overlap: panel-pilot's, which ends well, and group-binder's, which
// attaches, clicks and types, waits for a button that never comes and fails.
struct TracedRun {
  // Members are initialized in declaration order, so dir must stay above trace, whose path is
  // built from it.
  testsupport::SimDesk sim{"workbuddy-main.json"};
  testsupport::TempDir dir;
  std::string trace = dir / "run";
  // The number of acts the page should show for group-binder. The constructor sets it by hand, so
  // it must change together with the posts there.
  int acts = 0;

  TracedRun() {
    EXPECT_TRUE(sim.ok()) << sim.error();
    EXPECT_EQ(simdesk::traceInto(sim.desk, trace), std::nullopt);
    auto& binder = sim.tool("group-binder");
    auto& pilot = sim.tool("panel-pilot");
    const platform::Pid wb = *sim.desk.pidOf("workbuddy");
    pilot.note(platform::Note::RunStarted, "panel-pilot WorkBuddy.app /tmp/p adapter");
    platform::Element app = platform::Element{&pilot, wb, 0};
    for (int i = 0; i < 3; ++i) (void)platform::copyAttribute(app, "AXWindows");
    binder.note(platform::Note::RunStarted, "group-binder prepare WorkBuddy.app /tmp/p <p>");
    platform::Element binderApp{&binder, wb, 0};
    (void)platform::setAttribute(binderApp, "AXManualAccessibility", true);  // the attach
    binder.postMouse({platform::MouseType::LeftDown, {80, 60}});
    binder.postMouse({platform::MouseType::LeftUp, {80, 60}});
    binder.postKey({0, true, 0, "周"}, std::nullopt);
    binder.postKey({platform::kKeyV, true, platform::kFlagCommand, {}}, std::nullopt);
    acts = 4;
    pilot.note(platform::Note::RunEnded, "prepared", 0);
    binder.note(platform::Note::Waiting,
                "the button \"关联电脑上的文件夹\" in the new-group dialog");
    (void)binder.frontmostApplication();
    (void)platform::copyAttribute(binderApp, "AXNoSuchAttribute");  // absent: no failure
    (void)binder.runningApplications("com.tencent.workbuddy.mac");  // a count: no failure
    binder.note(platform::Note::GaveUp,
                "the button \"关联电脑上的文件夹\" in the new-group dialog");
    binder.note(platform::Note::RunEnded, "WorkBuddy's form <did not> show the button.", 1);
    sim.desk.watch({});
  }
};

// Returns the matches in text order: the first capture group if the pattern has one, otherwise the
// whole match.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::regex re(pattern);
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it)
    out.push_back(it->size() > 1 ? (*it)[1].str() : it->str());
  return out;
}

// The part of the page that is one tool's run (its first).
std::string runOf(const std::string& html, const std::string& tool) {
  size_t start = html.find("data-tool=\"" + tool + "\"");
  if (start == std::string::npos) return {};
  return html.substr(start, html.find("</section>", start) - start);
}

TEST(TracePage, RunsInTimeOrderEachWithItsRequestItsActsPicturedAndItsOutcome) {
  TracedRun run;
  ASSERT_EQ(simdesk::server::writeTracePage(run.trace, run.dir / "page.html"), std::nullopt);
  std::string html = readFile(run.dir / "page.html");
  EXPECT_EQ(matches(html, "<section class=\"tl-run\" id=\"run-\\d+\" data-tool=\"([^\"]+)\""),
            (std::vector<std::string>{"panel-pilot", "group-binder"}));

  std::string pilot = runOf(html, "panel-pilot");
  EXPECT_NE(pilot.find("<pre class=\"tl-request\">panel-pilot WorkBuddy.app /tmp/p adapter</pre>"),
            std::string::npos);
  EXPECT_TRUE(matches(pilot, "class=\"tl-act\"").empty());
  EXPECT_EQ(matches(pilot, "data-count=\"(\\d+)\""), std::vector<std::string>{"3"});
  EXPECT_NE(pilot.find("<b>run ended</b> (done): <span class=\"tl-message\">prepared"),
            std::string::npos);

  std::string binder = runOf(html, "group-binder");
  EXPECT_NE(binder.find("group-binder prepare WorkBuddy.app /tmp/p &lt;p&gt;</pre>"),
            std::string::npos);
  auto acts = matches(binder, "<li class=\"tl-act\" id=\"act-(\\d+)\"");
  ASSERT_EQ(acts.size(), size_t(run.acts));
  for (size_t i = 1; i < acts.size(); ++i) EXPECT_LT(std::stoi(acts[i - 1]), std::stoi(acts[i]));
  // The attach's write is folded, not pictured; each act holds its picture inline, with the
  // mouse events' point marked and the element under it named; keys read as a person names them.
  EXPECT_EQ(binder.find("data-op=\"setAttribute\""), std::string::npos);
  EXPECT_NE(binder.find("AXManualAccessibility"), std::string::npos);
  EXPECT_EQ(matches(binder, "<figure><svg ").size(), acts.size());
  EXPECT_EQ(matches(binder, "class=\"mark-point\" cx=\"80\" cy=\"60\"").size(), 2u);
  EXPECT_EQ(matches(binder, "<b>mouse</b> left (down|up) at 80,60 on <code>workbuddy/").size(), 2u);
  EXPECT_NE(binder.find("<b>key</b> type &quot;周&quot; down"), std::string::npos);
  EXPECT_NE(binder.find("<b>key</b> Command-V down"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // An absent attribute and a count are answers, not failures.
  EXPECT_NE(binder.find("absent (-25205)"), std::string::npos);
  EXPECT_NE(binder.find("1 running"), std::string::npos);
  EXPECT_EQ(binder.find("failed</span>"), std::string::npos) << binder;
  // The wait and the failure come last, the failure with the screen as the run left it and
  // the condition it gave up on; the header links to it.
  size_t failure = binder.find("tl-outcome tl-failure\" id=\"failure-1\"");
  ASSERT_NE(failure, std::string::npos);
  EXPECT_GT(failure, binder.rfind("tl-act"));
  EXPECT_GT(failure, binder.find("gave up waiting for"));
  EXPECT_NE(binder.find("WorkBuddy's form &lt;did not&gt; show the button.", failure),
            std::string::npos);
  EXPECT_NE(binder.find("while waiting for <span class=\"tl-condition\">the button "
                        "&quot;关联电脑上的文件夹&quot; in the new-group dialog",
                        failure),
            std::string::npos);
  EXPECT_NE(binder.find("<figure class=\"tl-at-failure\"><svg ", failure), std::string::npos);
  EXPECT_NE(html.find("href=\"#failure-1\""), std::string::npos);
}

// `simdesk log` reads as the page does: answers by name, keys and clicks as a person names them,
// pasteboard texts as the UTF-8 they are.
TEST(TraceLog, NamesAnswersKeysClicksAndPasteboardTexts) {
  testsupport::SimDesk sim("workbuddy-main.json");
  ASSERT_TRUE(sim.ok()) << sim.error();
  auto& binder = sim.tool("group-binder");
  platform::Element app{&binder, *sim.desk.pidOf("workbuddy"), 0};
  (void)platform::copyAttribute(app, "AXNoSuchAttribute");
  (void)binder.runningApplications("com.tencent.workbuddy.mac");
  binder.postKey({platform::kKeyV, true, platform::kFlagCommand, {}}, std::nullopt);
  binder.postMouse({platform::MouseType::LeftDown, {80, 60}});
  binder.writePasteboard({{{{platform::kPlainTextType, "简报 brief"}}}});
  const std::string text = sim.desk.log().text();
  for (const char* line :
       {"AXNoSuchAttribute -> absent (-25205)", "-> 1 running", "postKey pid=", "Command-V down",
        "left down at 80,60 on workbuddy/", "[text=\"简报 brief\"] -> 0"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST(TracePage, RefusesAFolderWithoutATraceOrWithABrokenOne) {
  testsupport::TempDir dir;
  auto none = simdesk::server::writeTracePage(dir / "none", dir / "page.html");
  ASSERT_TRUE(none);
  EXPECT_NE(none->find("no trace at"), std::string::npos);
  std::filesystem::create_directories(dir / "bad");
  std::ofstream(dir / "bad/trace.jsonl") << "{\"seq\": 0, \"time\": 0, \"tool\": \"t\"}\n[1]\n";
  auto bad = simdesk::server::writeTracePage(dir / "bad", dir / "page.html");
  ASSERT_TRUE(bad);
  EXPECT_NE(bad->find("line 2 is not a trace entry"), std::string::npos) << *bad;
}

// A headless Chromium here, or none.
std::optional<std::string> chromium() {
  // The name counts before the folder: chromium in /snap/bin is chosen over google-chrome in
  // /usr/bin.
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/snap/bin/"})
      if (std::filesystem::exists(std::string(dir) + name)) return std::string(dir) + name;
  return std::nullopt;
}

// A copy of a scene with one text replaced, written into `dir`.
std::string sceneWith(const std::string& scene, const std::string& from, const std::string& to,
                      const std::string& dir) {
  std::string json = readFile(testsupport::scenePath(scene));
  size_t at = json.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) json.replace(at, from.size(), to);
  std::string path = dir + "/" + scene;
  std::ofstream(path, std::ios::binary) << json;
  return path;
}

// The flags of a headless Chromium that starts fresh, fetches nothing and, as root, runs
// without its sandbox (which refuses root).
std::vector<std::string> headless(const std::string& profile) {
  std::vector<std::string> flags = {"--headless",
                                    "--disable-gpu",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + profile,
                                    "--hide-scrollbars",
                                    "--window-size=1280,5400"};
  if (geteuid() == 0) flags.push_back("--no-sandbox");
  return flags;
}

// A failed run traced by the command, its page opened in a browser: the link-folder button of
// WorkBuddy's new-group dialog renamed, group-binder's prepare waits for it and fails; the page
// as the browser built it shows the failure with the condition waited for and the screen at the
// failure (the renamed button in it), and the page is saved as a picture.
TEST(TracePage, AFailedRunsPageShowsTheScreenAndTheConditionInHeadlessChromium) {
  auto browser = chromium();
  if (!browser)
    GTEST_SKIP() << "no headless Chromium on this machine (scripts/setup installs Debian's "
                    "chromium where it can); the trace page was not opened in a browser";
  testsupport::TempDir dir;
  std::string socket = dir / "desk.sock";
  std::filesystem::create_directories(dir / "projects/corvane");
  const std::string scene =
      sceneWith("workbuddy-group.json",
                "\"title\": \"关联电脑上的文件夹\", \"classes\": [\"link-folder-btn\"]",
                "\"title\": \"关联本地文件夹\", \"classes\": [\"link-folder-btn\"]", dir.path());
  testsupport::ChildProcess server(
      testsupport::binary("simdesk"),
      {"serve", scene, "--socket", socket, "--bundles", dir / "bundles", "--trace", dir / "trace"});
  ASSERT_TRUE(server.started());
  ASSERT_NE(server.readLine().find("serving"), std::string::npos);
  testsupport::Environment env = {{"SIMDESK_SOCKET", socket}};
  ProcessResult binder = testsupport::runProcess(
      "group-binder", {"prepare", dir / "bundles/WorkBuddy.app", dir / "projects/corvane", "周报"},
      "", env);
  EXPECT_EQ(binder.status, 1) << binder.out;
  EXPECT_EQ(testsupport::runProcess("simdesk", {"stop"}, "", env).status, 0);
  EXPECT_EQ(server.stop(false).status, 0);

  std::string page = dir / "page.html";
  ProcessResult written =
      testsupport::runProcess("simdesk", {"trace", dir / "trace", "--html", page});
  ASSERT_EQ(written.status, 0) << written.err;
  auto args = headless(dir / "profile");
  args.insert(args.end(), {"--dump-dom", "file://" + page});
  ProcessResult dom = testsupport::runProcess(*browser, args, "", {}, 60);
  ASSERT_EQ(dom.status, 0) << dom.err;
  // One run, group-binder's, with its arguments, its acts pictured and its failure last.
  EXPECT_EQ(matches(dom.out,
                    "<section class=\"tl-run\" id=\"run-\\d+\" data-tool=\"([^\"]+)\" "
                    "data-status=\"1\""),
            std::vector<std::string>{"group-binder"});
  EXPECT_NE(dom.out.find("<pre class=\"tl-request\">group-binder prepare "), std::string::npos);
  auto acts = matches(dom.out, "<li class=\"tl-act\" id=\"act-(\\d+)\"");
  EXPECT_FALSE(acts.empty()) << dom.out.substr(0, 2000);
  EXPECT_EQ(acts, matches(readFile(page), "<li class=\"tl-act\" id=\"act-(\\d+)\""));
  size_t failure = dom.out.find("id=\"failure-1\"");
  ASSERT_NE(failure, std::string::npos);
  const std::string failed = dom.out.substr(failure, dom.out.find("</li>", failure) - failure);
  EXPECT_NE(failed.find(binder.err.substr(0, binder.err.find('\n'))), std::string::npos);
  EXPECT_NE(failed.find("while waiting for <span class=\"tl-condition\">the empty new-group "
                        "dialog with its button \"关联电脑上的文件夹\""),
            std::string::npos)
      << failed.substr(0, 2000);
  size_t figure = failed.find("<figure class=\"tl-at-failure\"><svg ");
  ASSERT_NE(figure, std::string::npos);
  EXPECT_NE(failed.find(">关联本地文件夹</text>", figure), std::string::npos)
      << "the screen at the failure shows the renamed button";
  EXPECT_NE(dom.out.find("href=\"#failure-1\""), std::string::npos);

  std::string png = dir / "page.png";
  args = headless(dir / "profile-shot");
  args.insert(args.end(), {"--screenshot=" + png, "file://" + page});
  ProcessResult shot = testsupport::runProcess(*browser, args, "", {}, 60);
  ASSERT_EQ(shot.status, 0) << shot.err;
  EXPECT_EQ(readFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  if (const char* keep = std::getenv("CORVANE_TRACE_SCREENSHOT"))
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
