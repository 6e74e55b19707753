/*
 * Builds throwaway folder trees for tests and answers questions about the volume a path lies on. A
 * TempTree makes its root once, in the constructor; its other methods work on names below that
 * root, so a test has to check valid() first, as an empty root would turn "a" into "/a". Setup
 * steps abort on failure, while removal ignores errors. The volume questions go from a path to its
 * mount id and from there to the mount table, read anew for each call.
 */
#include "scope/tests/temp_tree.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "scope/item_facts.h"
#include "scope/mounts.h"

namespace scope::testing {
namespace {

// perror adds the text for the current errno, so this belongs straight after the failing step.
// abort runs no destructors, so the tree stays on disk.
[[noreturn]] void fail(const std::string& what) {
  std::perror(what.c_str());
  std::abort();
}

// Rights are added before the listing because a locked folder can be neither listed nor emptied.
// Links to folders found inside are not entered.
void unlockAll(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) return;
  for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) unlockAll(entry.path());
  }
}

}  // namespace

TempTree::TempTree(const std::string& base) {
  struct stat st {};
  if (stat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(base.c_str(), W_OK) != 0) {
    return;
  }
  std::string pattern = base + "/scope-keeper-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable copy ending in
  // NUL.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return;
  root_ = buffer.data();
}

TempTree::~TempTree() {
  if (valid()) removeTree(root_);
}

void TempTree::makeFolder(const std::string& relative) const {
  std::error_code ec;
  std::filesystem::create_directories(path(relative), ec);
  if (ec) fail("makeFolder " + relative);
}

void TempTree::makeFile(const std::string& relative, const std::string& content) const {
  const auto full = std::filesystem::path(path(relative));
  std::error_code ec;
  std::filesystem::create_directories(full.parent_path(), ec);
  std::ofstream file(full);
  file << content;
  if (!file) fail("makeFile " + relative);
}

void TempTree::move(const std::string& from, const std::string& to) const {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path(to)).parent_path(), ec);
  // rename replaces an existing file at the target and fails across file systems.
  if (std::rename(path(from).c_str(), path(to).c_str()) != 0) fail("move " + from);
}

void TempTree::remove(const std::string& relative) const {
  removeTree(path(relative));
}

void removeTree(const std::string& path) {
  unlockAll(path);
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

FileNumbers fileNumbersOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return {};
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

namespace {

std::optional<MountEntry> mountOf(const std::string& path) {
  const auto facts = factsAt(AT_FDCWD, path.c_str(), Follow::symlinks);
  if (!facts || !facts->mountId) return std::nullopt;
  const auto mounts = withRootMount(readMountTable());
  const auto* mount = findMountById(mounts, *facts->mountId);
  if (!mount) return std::nullopt;
  // The table is local to this call, so the entry is returned as a copy.
  return *mount;
}

}  // namespace

std::string fsTypeOf(const std::string& path) {
  const auto mount = mountOf(path);
  return mount ? mount->fsType : "";
}

std::string mountPointOf(const std::string& path) {
  const auto mount = mountOf(path);
  return mount ? mount->mountPoint : "";
}

bool mayOpenByHandle(const std::string& path) {
  const auto handle = handleAt(AT_FDCWD, path.c_str(), Follow::symlinks);
  if (!handle) return false;
  // The handle's bytes follow the fixed header in one block: a header of 8 and a handle of 12 need
  // 20 bytes.
  std::vector<unsigned char> storage(sizeof(file_handle) + handle->bytes.size());
  auto* fh = reinterpret_cast<file_handle*>(storage.data());
  fh->handle_bytes = static_cast<unsigned>(handle->bytes.size());
  fh->handle_type = handle->type;
  std::copy(handle->bytes.begin(), handle->bytes.end(), fh->f_handle);
  // Tells the kernel which file system the handle belongs to. O_DIRECTORY means that path has to
  // be a folder.
  Descriptor mountFd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Descriptor item(open_by_handle_at(mountFd.get(), fh, O_PATH | O_CLOEXEC));
  return item.valid();
}

}  // namespace scope::testing
