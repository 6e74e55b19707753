#include "courier/request.h"

#include <nlohmann/json.hpp>

#include "courier/step.h"

namespace courier {

namespace {

using nlohmann::json;

std::string required(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) fail(std::string("the request has no member \"") + key + "\"");
  if (!it->is_string()) fail(std::string("the request member \"") + key + "\" is not a text");
  return it->get<std::string>();
}

std::optional<std::string> optional(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) fail(std::string("the request member \"") + key + "\" is not a text");
  return it->get<std::string>();
}

}  // namespace

Request decodeRequest(std::string_view text) {
  json object;
  try {
    object = json::parse(text);
  } catch (const json::parse_error& error) {
    fail(error.what());
  }
  if (!object.is_object()) fail("the request is not a JSON object");
  Request r;
  r.provider = required(object, "provider");
  r.bundle = required(object, "bundle");
  r.root = required(object, "root");
  r.project = required(object, "project");
  r.projectId = required(object, "projectId");
  r.action = required(object, "action");
  r.title = optional(object, "title");
  r.external = optional(object, "external");
  r.message = optional(object, "message");
  r.marker = optional(object, "marker");
  return r;
}

}  // namespace courier
