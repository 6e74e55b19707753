// Included ahead of addon.cpp in the addon's fault build (never in the addon itself): every
// Node-API function that returns a status goes through `napifaults::call`, which fails the
// calls named in PRUNER_NAPI_FAULTS with napi_generic_failure and passes the others through.
// The variable lists names separated by commas; "name" fails every call of that function,
// "name@N" only its N-th call (counted from 1, in this process).
#pragma once

#include <node_api.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>

namespace napifaults {

inline bool failing(const std::string& name) {
  static std::mutex lock;
  static std::map<std::string, int> calls;
  static const std::string faults = [] {
    const char* text = std::getenv("PRUNER_NAPI_FAULTS");
    return std::string(text ? text : "");
  }();
  std::lock_guard<std::mutex> hold(lock);
  const std::string nth = name + "@" + std::to_string(++calls[name]);
  std::istringstream list(faults);
  for (std::string fault; std::getline(list, fault, ',');)
    if (fault == name || fault == nth) return true;
  return false;
}

template <class... Parameters, class... Arguments>
napi_status call(const char* name, napi_status (*real)(Parameters...), Arguments&&... arguments) {
  if (failing(name)) return napi_generic_failure;
  return real(std::forward<Arguments>(arguments)...);
}

}  // namespace napifaults

#define NAPI_FAULT(function, ...) napifaults::call(#function, &::function, __VA_ARGS__)
#define napi_call_threadsafe_function(...) NAPI_FAULT(napi_call_threadsafe_function, __VA_ARGS__)
#define napi_create_error(...) NAPI_FAULT(napi_create_error, __VA_ARGS__)
#define napi_create_promise(...) NAPI_FAULT(napi_create_promise, __VA_ARGS__)
#define napi_create_string_utf8(...) NAPI_FAULT(napi_create_string_utf8, __VA_ARGS__)
#define napi_create_threadsafe_function(...) \
  NAPI_FAULT(napi_create_threadsafe_function, __VA_ARGS__)
#define napi_define_properties(...) NAPI_FAULT(napi_define_properties, __VA_ARGS__)
#define napi_get_cb_info(...) NAPI_FAULT(napi_get_cb_info, __VA_ARGS__)
#define napi_get_instance_data(...) NAPI_FAULT(napi_get_instance_data, __VA_ARGS__)
#define napi_get_undefined(...) NAPI_FAULT(napi_get_undefined, __VA_ARGS__)
#define napi_ref_threadsafe_function(...) NAPI_FAULT(napi_ref_threadsafe_function, __VA_ARGS__)
#define napi_reject_deferred(...) NAPI_FAULT(napi_reject_deferred, __VA_ARGS__)
#define napi_resolve_deferred(...) NAPI_FAULT(napi_resolve_deferred, __VA_ARGS__)
#define napi_set_instance_data(...) NAPI_FAULT(napi_set_instance_data, __VA_ARGS__)
#define napi_unref_threadsafe_function(...) NAPI_FAULT(napi_unref_threadsafe_function, __VA_ARGS__)
