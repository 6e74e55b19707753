// Seeing what a tool saw: `simdesk shot`, traces of served runs and their page.
#include <gtest/gtest.h>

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

// The trace of a small run of two tools, with the outcome its caller saw.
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
    // Tracing has to start before the requests below, or they would not be in the trace. The
    // checks are EXPECTs because gtest's fatal assertions cannot be used in a constructor.
    EXPECT_EQ(simdesk::traceInto(sim.desk, trace), std::nullopt);
    auto& binder = sim.tool("group-binder");
    auto& pilot = sim.tool("panel-pilot");
    platform::Element app = platform::Element{&pilot, *sim.desk.pidOf("workbuddy"), 0};
    // Three reads with no act among them, made before any request of group-binder. They put
    // panel-pilot first on the page, although group-binder's tool was created first.
    for (int i = 0; i < 3; ++i) (void)platform::copyAttribute(app, "AXWindows");
    // Press, release and key are the three acts. Only the first two have a point, which is why the
    // page test expects two marks at 80, 60.
    binder.postMouse({platform::MouseType::LeftDown, {80, 60}});
    binder.postMouse({platform::MouseType::LeftUp, {80, 60}});
    binder.postKey({0, true, 0, "周"}, std::nullopt);
    acts = 3;
    (void)binder.frontmostApplication();
    (void)platform::copyAttribute(platform::Element{&binder, *sim.desk.pidOf("workbuddy"), 0},
                                  "AXFocusedWindow");
    // Code 1 makes this a failed run, and the angle brackets show whether the page escapes the
    // message.
    sim.desk.recordOutcome("group-binder", 1, "WorkBuddy's form <did not> show the folder.");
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

// The part of the page that is one tool's timeline.
std::string timelineOf(const std::string& html, const std::string& tool) {
  // Cuts from the data-tool attribute to the next closing section tag, which leaves out the
  // stylesheet and its class names. An unknown tool gives an empty string.
  size_t start = html.find("data-tool=\"" + tool + "\"");
  if (start == std::string::npos) return {};
  return html.substr(start, html.find("</section>", start) - start);
}

TEST(TracePage, ATimelinePerToolWithEachActItsPictureAndTheReadsFolded) {
  TracedRun run;
  ASSERT_EQ(simdesk::server::writeTracePage(run.trace, run.dir / "page.html"), std::nullopt);
  std::string html = readFile(run.dir / "page.html");
  // Timelines follow the order of each tool's first entry in the trace, not the alphabet.
  EXPECT_EQ(matches(html, "data-tool=\"([^\"]+)\""),
            (std::vector<std::string>{"panel-pilot", "group-binder"}));

  std::string pilot = timelineOf(html, "panel-pilot");
  EXPECT_TRUE(matches(pilot, "class=\"tl-act\"").empty());
  // A list of exactly one "3" proves that the reads were folded into a single line, not three
  // lines of one.
  EXPECT_EQ(matches(pilot, "data-count=\"(\\d+)\""), std::vector<std::string>{"3"});

  std::string binder = timelineOf(html, "group-binder");
  auto acts = matches(binder, "<li class=\"tl-act\" id=\"act-(\\d+)\"");
  ASSERT_EQ(acts.size(), size_t(run.acts));
  // The ids are captured as text, so they are compared as numbers: as text, "10" would sort before
  // "9".
  for (size_t i = 1; i < acts.size(); ++i) EXPECT_LT(std::stoi(acts[i - 1]), std::stoi(acts[i]));
  // Each act holds its picture inline, with the mouse events' point marked.
  EXPECT_EQ(matches(binder, "<figure><svg ").size(), acts.size());
  EXPECT_EQ(matches(binder, "class=\"mark-point\" cx=\"80\" cy=\"60\"").size(), 2u);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // The reads after the last act are folded with their counts; the failure comes last.
  EXPECT_EQ(matches(binder, "data-count=\"(\\d+)\""), std::vector<std::string>{"2"});
  // rfind gives the last act and the last fold, so a failure found after both closes the timeline.
  size_t failure = binder.find("tl-outcome tl-failure");
  ASSERT_NE(failure, std::string::npos);
  EXPECT_GT(failure, binder.rfind("tl-act"));
  EXPECT_GT(failure, binder.rfind("data-count"));
  EXPECT_NE(binder.find("WorkBuddy's form &lt;did not&gt; show the folder.", failure),
            std::string::npos);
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

// A served run traced by the command, its page opened in a browser: the acts are in the page's
// DOM as the browser built it, and the page is saved as a picture.
TEST(TracePage, AServedRunsPageOpensInHeadlessChromium) {
  auto browser = chromium();
  if (!browser)
    GTEST_SKIP() << "no headless Chromium on this machine (scripts/setup installs Debian's "
                    "chromium where it can); the trace page was not opened in a browser";
  testsupport::TempDir dir;
  std::string socket = dir / "desk.sock";
  std::filesystem::create_directories(dir / "projects/corvane");
  testsupport::ChildProcess server(
      testsupport::binary("simdesk"),
      {"serve", testsupport::scenePath("workbuddy-panel.json"), "--socket", socket, "--bundles",
       dir / "bundles", "--trace", dir / "trace"});
  ASSERT_TRUE(server.started());
  // Clients are started only after the server has announced that it is serving.
  ASSERT_NE(server.readLine().find("serving"), std::string::npos);
  testsupport::Environment env = {{"SIMDESK_SOCKET", socket}};
  ProcessResult pilot = testsupport::runProcess(
      "panel-pilot", {dir / "bundles/WorkBuddy.app", dir / "projects/corvane", "adapter"}, "", env);
  EXPECT_EQ(pilot.status, 0) << pilot.err;
  // The outcome goes through the served desktop, so it has to be recorded before the stop below.
  ProcessResult outcome = testsupport::runProcess(
      "simdesk", {"outcome", "panel-pilot", std::to_string(pilot.status), pilot.out + pilot.err},
      "", env);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(testsupport::runProcess("simdesk", {"stop"}, "", env).status, 0);
  // The trace is turned into a page only once the server has ended.
  EXPECT_EQ(server.stop(false).status, 0);

  std::string page = dir / "page.html";
  ProcessResult written =
      testsupport::runProcess("simdesk", {"trace", dir / "trace", "--html", page});
  ASSERT_EQ(written.status, 0) << written.err;
  const std::vector<std::string> flags = {"--headless", "--no-sandbox", "--disable-gpu",
                                          "--hide-scrollbars", "--window-size=1280,1600"};
  auto args = flags;
  args.insert(args.end(), {"--dump-dom", "file://" + page});
  ProcessResult dom = testsupport::runProcess(*browser, args, "", {}, 60);
  ASSERT_EQ(dom.status, 0) << dom.err;
  auto acts = matches(dom.out, "<li class=\"tl-act\" id=\"act-(\\d+)\"");
  EXPECT_FALSE(acts.empty()) << dom.out.substr(0, 2000);
  // The same pattern runs over the browser's DOM and the file, so an act that parsing lost, moved
  // or renumbered would show.
  EXPECT_EQ(acts, matches(readFile(page), "<li class=\"tl-act\" id=\"act-(\\d+)\""));
  EXPECT_EQ(matches(dom.out, "<figure><svg ").size(), acts.size());
  EXPECT_FALSE(matches(dom.out, "data-tool=\"panel-pilot\"").empty());

  std::string png = dir / "page.png";
  args = flags;
  args.insert(args.end(), {"--screenshot=" + png, "file://" + page});
  ProcessResult shot = testsupport::runProcess(*browser, args, "", {}, 60);
  ASSERT_EQ(shot.status, 0) << shot.err;
  // Every PNG file starts with these eight bytes.
  EXPECT_EQ(readFile(png).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // When set, the variable is the path the picture is copied to, replacing any file there.
  if (const char* keep = std::getenv("CORVANE_TRACE_SCREENSHOT"))
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
