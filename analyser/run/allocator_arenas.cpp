#include "analyser/run/allocator_arenas.h"

#include <malloc.h>
#include <stdio.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <latch>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace AllocatorArenas {

namespace {

constexpr int kArenaHeapBytes = 64 << 20;
// The allocator's defaults for the padding and the trim threshold (mallopt(3)).
constexpr int kDefaultTopPadBytes = 128 * 1024;
constexpr int kDefaultTrimThresholdBytes = 128 * 1024;
// Freeing a block of at least 64 KiB makes the allocator consolidate and trim its arena; below
// the default mmap threshold (128 KiB), so it comes from the arena and not from a mapping.
constexpr std::size_t kTrimmingBlockBytes = 96 * 1024;
// When the allocator cannot describe its arenas: eight per core, its own limit.
constexpr int kArenasPerCore = 8;

// The arenas the allocator has made so far, main arena included (one "<heap nr=" element each in
// malloc_info's description).
int ArenaCount() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* description = ::open_memstream(&text, &size);
    if (description == nullptr)
        return kArenasPerCore * static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    (void)::malloc_info(0, description);
    (void)std::fclose(description);
    int count = 0;
    const std::string_view described(text, size);
    for (std::size_t at = described.find("<heap nr="); at != std::string_view::npos;
         at = described.find("<heap nr=", at + 1))
        ++count;
    std::free(text);
    return count;
}

}  // namespace

ArenaPadding::ArenaPadding() {
    (void)::mallopt(M_TOP_PAD, kArenaHeapBytes);
}

ArenaPadding::~ArenaPadding() {
    (void)::mallopt(M_TOP_PAD, kDefaultTopPadBytes);
    // Large blocks freed earlier in the program may have raised the threshold as high as 64 MiB,
    // the size of a whole arena heap, and no arena's top below it would be trimmed.
    (void)::mallopt(M_TRIM_THRESHOLD, kDefaultTrimThresholdBytes);
}

void ReturnFreedMemory() {
    // A new thread takes an arena no running thread holds; one block each, all held at once,
    // gives every such arena to one of the threads. Freeing the blocks trims the arenas.
    const int threads = ArenaCount();
    std::latch all_hold(threads);
    {
        std::vector<std::jthread> trimmers;
        for (int i = 0; i < threads; ++i) {
            try {
                trimmers.emplace_back([&all_hold] {
                    // volatile: the compiler may not drop the block as unused.
                    void* volatile block = std::malloc(kTrimmingBlockBytes);
                    all_hold.arrive_and_wait();
                    std::free(block);
                });
            } catch (const std::system_error&) {
                // No more threads: the arenas left over keep their tops.
                all_hold.count_down(threads - i);
                break;
            }
        }
    }
    (void)::malloc_trim(0);
}

}  // namespace AllocatorArenas
