// Linked into every program of the sanitized Linux build (tests and the tools they start).
//
// At every exit LeakSanitizer reads every writable segment of every loaded module for pointers
// into the heap, the sanitizers' own runtime among them: about 10 MB of zero-initialised data, most
// of it never touched, so the check faults it in a page at a time (about 2,300 faults, a tenth of
// the processor time of a tool that only prints its usage). Mapping those pages when the
// program starts, one call per segment, costs a fraction of that and leaves what the check reads
// unchanged: the same zero pages, at the same addresses.
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace {

#ifndef MADV_POPULATE_READ
constexpr int MADV_POPULATE_READ = 22;  // Linux 5.14; older kernels refuse it and nothing changes
#endif

// Maps the zero-initialised part of each writable segment of the module (what lies past the file's
// contents), whole pages only.
int mapZeroPages(dl_phdr_info* module, std::size_t, void*) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  for (ElfW(Half) i = 0; i < module->dlpi_phnum; ++i) {
    const ElfW(Phdr)& segment = module->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) == 0 ||
        segment.p_memsz <= segment.p_filesz) {
      continue;
    }
    const std::uintptr_t start = module->dlpi_addr + segment.p_vaddr;
    const std::uintptr_t begin = (start + segment.p_filesz + page - 1) / page * page;
    const std::uintptr_t end = (start + segment.p_memsz) / page * page;
    if (begin < end) {
      madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
    }
  }
  return 0;
}

[[gnu::constructor]] void mapZeroPagesOfEveryModule() {
  dl_iterate_phdr(mapZeroPages, nullptr);
}

}  // namespace
