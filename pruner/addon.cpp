// The Node-API face of sidebar-pruner: five exported functions, each validating its text
// arguments on the JavaScript thread, running the operation on a worker thread and settling its
// promise back on the JavaScript thread. The desktop, the quiet sessions and the way onto the
// host's main thread live in the environment's instance data.
#include <node_api.h>

#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "pruner/arguments.h"
#include "pruner/call.h"
#include "pruner/pruner.h"
#include "pruner/sessions.h"

namespace {

using pruner::Operation;

using pruner::kInvalidArguments;
using pruner::kLongestArgument;
constexpr const char* kCannotStart = "无法开始 Codex 项目操作。";

// The step a worker hands to the JavaScript thread (the host's main thread) and its answer.
struct MainThreadStep {
  const std::function<bool()>* step;
  std::promise<bool> done;
};

// Everything of one environment. Members are destroyed in reverse order: the desktop goes first
// (it cancels expiry timers that have not fired and waits for running ones), the sessions after.
struct Instance {
  pruner::QuietSessions sessions;
  std::unique_ptr<platform::Platform> desk;
  std::mutex mainThreadLock;  // guards mainThread against its finalization
  napi_threadsafe_function mainThread = nullptr;

  bool onMainThread(const std::function<bool()>& step) {
    auto handOver = std::make_unique<MainThreadStep>(MainThreadStep{&step, {}});
    auto answer = handOver->done.get_future();
    {
      std::lock_guard<std::mutex> hold(mainThreadLock);
      if (!mainThread) return false;
      if (napi_call_threadsafe_function(mainThread, handOver.get(), napi_tsfn_nonblocking) !=
          napi_ok)
        return false;
    }
    handOver.release();  // runMainThreadStep owns it now
    return answer.get();
  }
};

// Runs a handed-over step on the JavaScript thread; with no environment (the function is being
// torn down) the step does not run and the worker hears false.
void runMainThreadStep(napi_env env, napi_value, void*, void* data) {
  std::unique_ptr<MainThreadStep> handOver(static_cast<MainThreadStep*>(data));
  bool ran = false;
  if (env != nullptr) ran = (*handOver->step)();
  handOver->done.set_value(ran);
}

// The function's own share of the instance, given up when the environment closes it.
void forgetMainThread(napi_env, void* data, void*) {
  std::unique_ptr<std::shared_ptr<Instance>> instance(
      static_cast<std::shared_ptr<Instance>*>(data));
  std::lock_guard<std::mutex> hold((*instance)->mainThreadLock);
  (*instance)->mainThread = nullptr;
}

// The instance data: a share of the instance, so that calls still running keep it alive.
void finalizeInstance(napi_env, void* data, void*) {
  delete static_cast<std::shared_ptr<Instance>*>(data);
}

// One call from `start` to `complete`; only `execute` touches it in between.
struct Work {
  napi_async_work work = nullptr;
  napi_deferred deferred = nullptr;
  pruner::Call call;
  std::shared_ptr<Instance> instance;
};

// The UTF-8 of a string argument; none for any other value or a string too long to take.
std::optional<std::string> readString(napi_env env, napi_value value) {
  size_t length = 0;
  if (napi_get_value_string_utf8(env, value, nullptr, 0, &length) != napi_ok) return std::nullopt;
  if (length > kLongestArgument) return std::nullopt;
  std::string buffer(length + 1, '\0');
  size_t copied = 0;
  if (napi_get_value_string_utf8(env, value, buffer.data(), buffer.size(), &copied) != napi_ok)
    return std::nullopt;
  buffer.resize(copied);
  return buffer;
}

void execute(napi_env, void* data) {
  auto* work = static_cast<Work*>(data);
  Instance& instance = *work->instance;
  pruner::Pruner context{*instance.desk,
                         pruner::Host{[&instance](const std::function<bool()>& step) {
                           return instance.onMainThread(step);
                         }},
                         instance.sessions};
  pruner::execute(context, work->call);
}

void complete(napi_env env, napi_status status, void* data) {
  std::unique_ptr<Work> work(static_cast<Work*>(data));
  const pruner::Call& call = work->call;
  if (!call.error.empty() || status != napi_ok) {
    const std::string& message =
        call.error.empty() ? std::string(pruner::kInterrupted) : call.error;
    napi_value code, text, error;
    if (napi_create_string_utf8(env, pruner::rejectionCode(call), NAPI_AUTO_LENGTH, &code) ==
            napi_ok &&
        napi_create_string_utf8(env, message.data(), message.size(), &text) == napi_ok &&
        napi_create_error(env, code, text, &error) == napi_ok)
      napi_reject_deferred(env, work->deferred, error);
  } else {
    napi_value result;
    napi_status made =
        call.operation == Operation::PrepareQuiet
            ? napi_create_string_utf8(env, call.token.data(), call.token.size(), &result)
            : napi_get_undefined(env, &result);
    if (made == napi_ok) napi_resolve_deferred(env, work->deferred, result);
  }
  napi_delete_async_work(env, work->work);
}

napi_value start(napi_env env, napi_callback_info info, Operation operation) {
  size_t count = 3;
  napi_value args[3];
  if (napi_get_cb_info(env, info, &count, args, nullptr, nullptr) != napi_ok) return nullptr;

  auto work = std::make_unique<Work>();
  pruner::Call& call = work->call;
  std::vector<std::optional<std::string>> texts(count);  // past the third: not read, refused
  for (size_t i = 0; i < count && i < 3; ++i) texts[i] = readString(env, args[i]);
  if (!pruner::takeArguments(operation, texts, call)) {
    napi_throw_type_error(env, nullptr, kInvalidArguments);
    return nullptr;
  }

  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok || data == nullptr) {
    napi_throw_error(env, nullptr, kCannotStart);
    return nullptr;
  }
  work->instance = *static_cast<std::shared_ptr<Instance>*>(data);

  napi_value promise, resource;
  if (napi_create_promise(env, &work->deferred, &promise) != napi_ok) return nullptr;
  if (napi_create_string_utf8(env, "Codex project accessibility", NAPI_AUTO_LENGTH, &resource) !=
          napi_ok ||
      napi_create_async_work(env, nullptr, resource, execute, complete, work.get(), &work->work) !=
          napi_ok) {
    napi_throw_error(env, nullptr, kCannotStart);
    return nullptr;
  }
  if (napi_queue_async_work(env, work->work) != napi_ok) {
    napi_delete_async_work(env, work->work);
    napi_throw_error(env, nullptr, kCannotStart);
    return nullptr;
  }
  work.release();  // complete frees it
  return promise;
}

napi_value inspect(napi_env env, napi_callback_info info) {
  return start(env, info, Operation::Inspect);
}
napi_value removeProject(napi_env env, napi_callback_info info) {
  return start(env, info, Operation::Remove);
}
napi_value prepareQuiet(napi_env env, napi_callback_info info) {
  return start(env, info, Operation::PrepareQuiet);
}
napi_value commitQuiet(napi_env env, napi_callback_info info) {
  return start(env, info, Operation::CommitQuiet);
}
napi_value cancelQuiet(napi_env env, napi_callback_info info) {
  return start(env, info, Operation::CancelQuiet);
}

// Makes the instance: the desktop, and a function onto this JavaScript thread that does not keep
// the event loop alive by itself.
bool makeInstance(napi_env env) {
  auto* instance = new std::shared_ptr<Instance>(std::make_shared<Instance>());
  (*instance)->desk = platform::systemPlatform("sidebar-pruner");
  auto* functionShare = new std::shared_ptr<Instance>(*instance);
  napi_value name;
  if (napi_create_string_utf8(env, "Codex activation", NAPI_AUTO_LENGTH, &name) != napi_ok ||
      napi_create_threadsafe_function(env, nullptr, nullptr, name, 0, 1, functionShare,
                                      forgetMainThread, nullptr, runMainThreadStep,
                                      &(*instance)->mainThread) != napi_ok) {
    delete functionShare;
    delete instance;
    return false;
  }
  napi_unref_threadsafe_function(env, (*instance)->mainThread);
  if (napi_set_instance_data(env, instance, finalizeInstance, nullptr) != napi_ok) {
    napi_release_threadsafe_function((*instance)->mainThread, napi_tsfn_abort);
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

NAPI_MODULE_EXPORT int32_t node_api_module_get_api_version_v1() {
  return 8;
}

NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  if (!makeInstance(env)) {
    napi_throw_error(env, nullptr, kCannotStart);
    return nullptr;
  }
  napi_property_descriptor properties[] = {
      {"inspect", nullptr, inspect, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"remove", nullptr, removeProject, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"prepareQuiet", nullptr, prepareQuiet, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"commitQuiet", nullptr, commitQuiet, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"cancelQuiet", nullptr, cancelQuiet, nullptr, nullptr, nullptr, napi_default, nullptr},
  };
  if (napi_define_properties(env, exports, sizeof properties / sizeof properties[0], properties) !=
      napi_ok)
    return nullptr;
  return exports;
}

}  // extern "C"
