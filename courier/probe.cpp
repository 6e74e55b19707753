#include "courier/probe.h"

#include "courier/composer.h"
#include "courier/pointer.h"
#include "courier/scope.h"
#include "courier/tasks.h"
#include "courier/trae_project.h"
#include "platform/probe.h"

namespace courier {
namespace {

void one(platform::Probe& probe, const std::string& what, const std::optional<Element>& found) {
  if (found)
    probe.matched(what, {*found});
  else
    probe.notFound(what);
}

}  // namespace

nlohmann::json probe(Client& client) {
  platform::Probe probe;
  const bool trae = client.request.provider == "trae";
  const std::string& provider = client.request.provider;
  // Finding the web area attaches as every search does (the client's web content shown).
  const std::optional<Element> area = web(client);
  Look& look = client.look;
  if (trae) {
    one(probe, "TRAE's Agent window", agentWindow(look, client.application()));
    one(probe, "the IDE's switch to the Agent window", agentTabInIDE(look, client.application()));
  }
  one(probe, "the client's web area (its project page)", area);
  if (area) {
    const std::string project = "the project \"" + client.request.project + "\"";
    const std::vector<Element> scopes = projectsNamed(client);
    probe.matched(project + " in the sidebar, by name", scopes);
    if (scopes.size() == 1) {
      const Rows rows = readRows(client, scopes.front());
      std::vector<Element> shown;
      for (const auto& row : rows.rows) shown.push_back(row.element);
      probe.listed(project + "'s session rows", shown);
      if (trae) one(probe, project + "'s add button", addButton(look, scopes.front()));
    }
    const InputSearch input = inputIn(look, *area);
    one(probe, "the composer's input",
        input.at ? std::optional<Element>(input.record.entries[*input.at].element) : std::nullopt);
    if (provider == "workbuddy") one(probe, "the composer's project picker", picker(client));
    if (provider == "qianwen")
      one(probe, "Qwen's local mode control", qwenLocalModeControl(look, *area));
    if (trae) {
      one(probe, "the sidebar's new-project control", newProjectControl(look, *area));
      one(probe, "the new-project form", traeProjectForm(client));
    }
  }
  nlohmann::json lines = nlohmann::json::array();
  std::string text = probe.text();
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return {{"probe", lines}};
}

}  // namespace courier
