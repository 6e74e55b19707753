#include "scope/scope_keeper.h"

#include <cstring>

#include "scope/base64.h"
#include "scope/identity_text.h"
#include "scope/move_exclusive.h"
#include "scope/system_scope.h"
#include "scope/usage.h"

namespace scope {
namespace {

constexpr int kSuccess = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// A result is given only once it reached the output: a full disk or a closed standard output
// is a failure, not a success.
int delivered(std::ostream& out) {
  out.flush();
  return out ? kSuccess : kFailed;
}

int create(const std::string& path, std::ostream& out) {
  const auto data = createBookmarkData(path);
  if (!data) return kFailed;
  out << encodeBase64(*data) << '\n';
  return delivered(out);
}

int resolve(const std::string& text, std::ostream& out, const LookupOptions& options) {
  const auto bytes = decodeBase64(text);
  if (!bytes) return kUsage;
  const auto found = resolveBookmarkData(*bytes, options);
  if (!found) return kFailed;
  out << *found;
  return delivered(out);
}

int identity(const std::string& text, std::ostream& out, const LookupOptions& options) {
  const auto parsed = parseFileIdentity(text);
  if (!parsed) return kUsage;
  const auto found = pathOfIdentity(*parsed, options);
  if (!found) return kFailed;
  out << *found;
  return delivered(out);
}

int move(const std::string& source, const std::string& destination, std::ostream& err) {
  const int error = moveExclusive(source, destination);
  if (error != 0) err << std::strerror(error);
  return error;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const LookupOptions& options) {
  // Asked alone, the usage text; every other call keeps its silent status 2.
  if (args.size() == 2 && (args[1] == "--help" || args[1] == "-h")) {
    out << kUsageText;
    return delivered(out);
  }
  if (args.size() == 3) {
    const auto& verb = args[1];
    if (verb == "create") return create(args[2], out);
    if (verb == "identity") return identity(args[2], out, options);
    if (verb == "resolve") return resolve(args[2], out, options);
  } else if (args.size() == 4 && args[1] == "move-exclusive") {
    return move(args[2], args[3], err);
  }
  return kUsage;
}

}  // namespace scope
