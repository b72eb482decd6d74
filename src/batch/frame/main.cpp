#include "batch/frame/Application.h"

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#endif

namespace {

// Every page allocates and frees the same tables and buffers of up to a few
// megabytes. Kept in the heap instead of being mapped and unmapped each
// time, their pages are faulted in once per process, not once per use.
// Larger blocks are mapped when the heap has no room left for them: kept,
// they would raise the peak memory more than they save.
void keepFreedMemory()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
// Whether the kernel gives huge pages to a program that asks for them.
bool hugePagesOnRequest()
{
    std::FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!file)
        return false;
    char mode[128] = {};
    const bool read = std::fgets(mode, sizeof(mode), file) != nullptr;
    std::fclose(file);
    return read && !std::strstr(mode, "[never]");
}
#endif

// A page's rasters and tables fill some hundred megabytes, touched once
// each: in 4 KiB pages most of a page's time went to faulting them in and to
// missed translations. The heap grows once by a large untouched margin whose
// part past its first 8 MiB is given 2 MiB pages; the large blocks are then
// cut from it too. A small drawing's heap stays below that part, so its peak
// memory does not grow by the coarser pages.
void growHeapInHugePages()
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t smallPagesMargin = 8 * 1024 * 1024;
    if (!hugePagesOnRequest())
        return;
    mallopt(M_TOP_PAD, 256 * 1024 * 1024);
    const std::uintptr_t pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* probe = std::malloc(1024 * 1024);
    const std::uintptr_t after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t start = ((before + pageSize - 1) & ~(pageSize - 1)) + smallPagesMargin;
    if (probe && after > start)
        madvise(reinterpret_cast<void*>(start), after - start, MADV_HUGEPAGE);
    std::free(probe);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    keepFreedMemory();
    growHeapInHugePages();
    Talvo::Application::runProgram(argc, argv);
}
