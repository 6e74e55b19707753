// The Node-API face of sidebar-pruner: five exported functions, each validating its text
// arguments on the JavaScript thread, running the operation on a thread of the addon's own and
// settling its promise back on the JavaScript thread of the environment that made the call.
// The host's libuv pool is never taken: a call drives Codex for seconds, and the host's fs, dns
// and zlib work would wait behind it there.
#include <dlfcn.h>
#include <node_api.h>

#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/system_calls.h"
#include "pruner/arguments.h"
#include "pruner/call.h"
#include "pruner/pruner.h"
#include "pruner/sessions.h"

namespace {

using pruner::Operation;

using pruner::kLongestArgument;
constexpr const char* kCannotStart = "无法开始 Codex 项目操作。";

// The step a call hands to the process's main thread, and its answer.
struct MainThreadStep {
  const std::function<bool()>* step;
  std::promise<bool> done;
};

// What every environment of the process (the main thread's, each worker's) shares: one desktop,
// one table of quiet sessions, and the way onto the main thread. A session prepared in a worker
// can so be committed from the main thread, and it expires on the desktop's timer even after
// the worker that prepared it has ended.
struct Process {
  std::unique_ptr<platform::Platform> desktop = platform::systemPlatform("sidebar-pruner");
  pruner::QuietSessions sessions;
  std::mutex mainThreadLock;  // guards mainThread against its finalization
  // Onto the JavaScript thread of the environment on the main thread, while it lives.
  napi_threadsafe_function mainThread = nullptr;

  // Runs `step` on the process's main thread and waits for it. A call made in a worker is
  // routed there too, as the main queue of a Mac application would take it; when no
  // environment on the main thread has loaded the addon there is no way onto it: false.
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

// Made by the first environment that loads the addon and never destroyed: the threads of calls
// still running and the sessions' expiry timers may use it until the process exits.
Process& process() {
  static Process* const shared = new Process;
  return *shared;
}

// Keeps the addon's code mapped until the process ends. Node unloads an addon with the last
// environment that loaded it (a worker's, say), while threads of its calls and the sessions'
// expiry timers may still be running that code.
bool keepLoaded() {
  static const bool kept = [] {
    Dl_info self;
    return dladdr(reinterpret_cast<void*>(&keepLoaded), &self) != 0 && self.dli_fname &&
           dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
  }();
  return kept;
}

// Runs a handed-over step on the main thread; with no environment (the function is being torn
// down) the step does not run and the call hears false.
void runMainThreadStep(napi_env env, napi_value, void*, void* data) {
  std::unique_ptr<MainThreadStep> handOver(static_cast<MainThreadStep*>(data));
  bool ran = false;
  try {
    if (env != nullptr) ran = (*handOver->step)();
  } catch (...) {  // the desktop's interface raised: the worker hears it, nothing escapes here
    handOver->done.set_exception(std::current_exception());
    return;
  }
  handOver->done.set_value(ran);
}

void forgetMainThread(napi_env, void*, void*) {
  Process& shared = process();
  std::lock_guard<std::mutex> hold(shared.mainThreadLock);
  shared.mainThread = nullptr;
}

struct Work;

// One environment: the function that brings a finished call back to its JavaScript thread. It
// is referenced only while a call of the environment runs, so the addon keeps the event loop
// alive exactly as long as one of its promises is pending.
struct Environment {
  std::mutex lock;  // guards completions against its finalization
  napi_threadsafe_function completions = nullptr;
  int running = 0;  // calls begun and not yet completed; JavaScript thread only

  bool begin(napi_env env) {
    if (running == 0 && napi_ref_threadsafe_function(env, completions) != napi_ok) return false;
    ++running;
    return true;
  }
  void end(napi_env env) {
    // Unreferencing fails only for a function the environment's teardown has closed, which
    // keeps nothing alive any more.
    if (--running == 0) napi_unref_threadsafe_function(env, completions);
  }
  // Hands a finished call to the JavaScript thread; false when the environment has closed (a
  // queue without bound refuses only then).
  bool post(Work* work) {
    std::lock_guard<std::mutex> hold(lock);
    return completions &&
           napi_call_threadsafe_function(completions, work, napi_tsfn_nonblocking) == napi_ok;
  }
};

// The function's own share of the environment, given up when the environment closes it.
void forgetCompletions(napi_env, void* data, void*) {
  std::unique_ptr<std::shared_ptr<Environment>> environment(
      static_cast<std::shared_ptr<Environment>*>(data));
  std::lock_guard<std::mutex> hold((*environment)->lock);
  (*environment)->completions = nullptr;
}

// The instance data: a share of the environment, so that calls still running keep it alive.
void finalizeEnvironment(napi_env, void* data, void*) {
  delete static_cast<std::shared_ptr<Environment>*>(data);
}

// One call from `start` to `complete`; only its thread touches it in between.
struct Work {
  napi_deferred deferred = nullptr;
  pruner::Call call;
  std::shared_ptr<Environment> environment;
};

napi_value cannotStart(napi_env env) {
  // A throw fails only where the environment runs no more JavaScript: no one would see it.
  napi_throw_error(env, nullptr, kCannotStart);
  return nullptr;
}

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

// The call's own thread: the operation, then the record handed back. When the environment has
// closed meanwhile (a worker that ended) no one waits for the promise and the record ends here.
void execute(Work* work) {
  Process& shared = process();
  pruner::Pruner context{*shared.desktop,
                         pruner::Host{[&shared](const std::function<bool()>& step) {
                           return shared.onMainThread(step);
                         }},
                         shared.sessions};
  pruner::execute(context, work->call);
  std::shared_ptr<Environment> environment = work->environment;
  if (!environment->post(work)) delete work;
}

bool resolve(napi_env env, const Work& work) {
  const pruner::Call& call = work.call;
  napi_value result;
  napi_status made =
      call.operation == Operation::PrepareQuiet
          ? napi_create_string_utf8(env, call.token.data(), call.token.size(), &result)
      : call.operation == Operation::Probe
          ? napi_create_string_utf8(env, call.report.data(), call.report.size(), &result)
          : napi_get_undefined(env, &result);
  return made == napi_ok && napi_resolve_deferred(env, work.deferred, result) == napi_ok;
}

bool reject(napi_env env, const Work& work, const char* code, const std::string& message) {
  napi_value codeText, text, error;
  return napi_create_string_utf8(env, code, NAPI_AUTO_LENGTH, &codeText) == napi_ok &&
         napi_create_string_utf8(env, message.data(), message.size(), &text) == napi_ok &&
         napi_create_error(env, codeText, text, &error) == napi_ok &&
         napi_reject_deferred(env, work.deferred, error) == napi_ok;
}

// The host's uncaught-exception event, with an Error of the message and code. The Error is
// made by throwing it (node makes it) and taking it back, since making one ourselves is what
// may have failed. A step fails only where the environment runs no more JavaScript.
void raise(napi_env env, const char* code, const std::string& message) {
  napi_value error;
  if (napi_throw_error(env, code, message.c_str()) == napi_ok &&
      napi_get_and_clear_last_exception(env, &error) == napi_ok)
    napi_fatal_exception(env, error);
}

// Settles the promise with the call's outcome. A result that cannot be made or given rejects
// instead, with "Codex 项目移除已中断。" and the code of how far the call got (a commit that
// pressed is "NATIVE_RESULT_UNKNOWN"); a rejection that cannot be made or given is raised as
// an uncaught exception, rather than leaving the host waiting on the promise for ever.
void settle(napi_env env, const Work& work) {
  const pruner::Call& call = work.call;
  if (call.error.empty() && resolve(env, work)) return;
  const std::string message = call.error.empty() ? pruner::kInterrupted : call.error;
  const char* code = pruner::rejectionCode(call);
  if (!reject(env, work, code, message)) raise(env, code, message);
}

// On the JavaScript thread, for each finished call. With no environment (the function is being
// torn down) the promise cannot be settled, and no one is waiting for it.
void complete(napi_env env, napi_value, void*, void* data) {
  std::unique_ptr<Work> work(static_cast<Work*>(data));
  if (env == nullptr) return;
  work->environment->end(env);
  settle(env, *work);
}

// A promise that is never returned (its call could not start) is resolved, so that its resolver
// is freed; resolving fails only where the environment runs no more JavaScript.
void abandon(napi_env env, napi_deferred deferred) {
  napi_value nothing;
  if (napi_get_undefined(env, &nothing) == napi_ok) napi_resolve_deferred(env, deferred, nothing);
}

napi_value start(napi_env env, napi_callback_info info, Operation operation) {
  size_t count = 3;
  napi_value args[3];
  if (napi_get_cb_info(env, info, &count, args, nullptr, nullptr) != napi_ok)
    return cannotStart(env);

  auto work = std::make_unique<Work>();
  pruner::Call& call = work->call;
  std::vector<std::optional<std::string>> texts(count);  // past the third: not read, refused
  for (size_t i = 0; i < count && i < 3; ++i) texts[i] = readString(env, args[i]);
  if (!pruner::takeArguments(operation, texts, call)) {
    // As above, a throw fails only where no JavaScript runs any more.
    napi_throw_type_error(env, nullptr, pruner::kInvalidArguments);
    return nullptr;
  }

  void* data = nullptr;
  if (napi_get_instance_data(env, &data) != napi_ok || data == nullptr) return cannotStart(env);
  work->environment = *static_cast<std::shared_ptr<Environment>*>(data);
  Environment& environment = *work->environment;
  if (!environment.begin(env)) return cannotStart(env);
  napi_value promise;
  if (napi_create_promise(env, &work->deferred, &promise) != napi_ok) {
    environment.end(env);
    return cannotStart(env);
  }
  try {
    std::thread(execute, work.get()).detach();
  } catch (const std::exception&) {  // no thread to be had
    abandon(env, work->deferred);
    environment.end(env);
    return cannotStart(env);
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
napi_value probe(napi_env env, napi_callback_info info) {
  return start(env, info, Operation::Probe);
}

// A function onto this environment's JavaScript thread that does not keep its event loop alive
// by itself. `finalize` is given `data` once the function is closed; when the function cannot
// be made at all, `data` stays the caller's.
bool makeFunction(napi_env env, const char* name, napi_threadsafe_function_call_js call, void* data,
                  napi_finalize finalize, napi_threadsafe_function* out) {
  napi_value resource;
  napi_threadsafe_function made;
  if (napi_create_string_utf8(env, name, NAPI_AUTO_LENGTH, &resource) != napi_ok ||
      napi_create_threadsafe_function(env, nullptr, nullptr, resource, 0, 1, data, finalize,
                                      nullptr, call, &made) != napi_ok)
    return false;
  *out = made;
  if (napi_unref_threadsafe_function(env, made) == napi_ok) return true;
  // Closing it hands `data` to `finalize`; it fails only for a function already closed.
  napi_release_threadsafe_function(made, napi_tsfn_abort);
  return false;
}

// The environment on the main thread also opens the way onto it, for the calls of every
// environment of the process.
bool openMainThread(napi_env env) {
  if (!platform::sys::onMainThread()) return true;
  Process& shared = process();
  std::lock_guard<std::mutex> hold(shared.mainThreadLock);
  if (shared.mainThread) return true;  // the addon was loaded on this thread before
  return makeFunction(env, "Codex activation", runMainThreadStep, nullptr, forgetMainThread,
                      &shared.mainThread);
}

// Makes the environment's part and keeps it as the instance data; false when it could not be.
bool makeEnvironment(napi_env env) {
  if (!keepLoaded()) return false;
  auto environment = std::make_shared<Environment>();
  auto functionShare = std::make_unique<std::shared_ptr<Environment>>(environment);
  napi_threadsafe_function completions = nullptr;
  if (!makeFunction(env, "Codex project accessibility", complete, functionShare.get(),
                    forgetCompletions, &completions)) {
    if (completions == nullptr) return false;  // never made: the share is still ours
    functionShare.release();                   // closing: forgetCompletions frees it
    return false;
  }
  functionShare.release();
  {
    std::lock_guard<std::mutex> hold(environment->lock);
    environment->completions = completions;
  }
  auto instanceShare = std::make_unique<std::shared_ptr<Environment>>(environment);
  if (!openMainThread(env) ||
      napi_set_instance_data(env, instanceShare.get(), finalizeEnvironment, nullptr) != napi_ok) {
    napi_release_threadsafe_function(completions, napi_tsfn_abort);  // as in makeFunction
    return false;
  }
  instanceShare.release();
  return true;
}

}  // namespace

extern "C" {

NAPI_MODULE_EXPORT int32_t node_api_module_get_api_version_v1() {
  return 8;
}

NAPI_MODULE_EXPORT napi_value napi_register_module_v1(napi_env env, napi_value exports) {
  bool made;
  try {
    made = makeEnvironment(env);
  } catch (const std::exception&) {  // out of memory
    made = false;
  }
  if (!made) return cannotStart(env);
  napi_property_descriptor properties[] = {
      {"inspect", nullptr, inspect, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"remove", nullptr, removeProject, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"prepareQuiet", nullptr, prepareQuiet, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"commitQuiet", nullptr, commitQuiet, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"cancelQuiet", nullptr, cancelQuiet, nullptr, nullptr, nullptr, napi_default, nullptr},
      {"probe", nullptr, probe, nullptr, nullptr, nullptr, napi_default, nullptr},
  };
  if (napi_define_properties(env, exports, sizeof properties / sizeof properties[0], properties) !=
      napi_ok)
    return cannotStart(env);
  return exports;
}

}  // extern "C"
