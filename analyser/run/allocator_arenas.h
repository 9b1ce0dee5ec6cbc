// AllocatorArenas: how the create pass pads the C allocator's arenas (glibc keeps one for each
// thread that allocates, up to eight per core), and how a run gives their memory back at its end.
//
// The create pass's threads parse and transform about a gigabyte of documents at once, each in an
// arena of its own. An arena grows its heap by what each allocation needs, and every growth
// changes the protection of the process's memory map under its lock, for writing: the threads then
// spend much of their time queueing for it. Padded, a heap is made usable in one step when it is
// created (64 MiB, a whole arena heap), and the allocator keeps that much free memory at the top of
// each arena instead of returning it, which the next report reuses.
//
// After the pass nothing would return it: malloc_trim gives back the free pages inside the heaps
// and the top of the main heap, but the free top of another arena only goes back when a large
// block of that arena is freed while no padding is set, and the threads that used the arenas have
// ended. ReturnFreedMemory does both.
#pragma once

namespace AllocatorArenas {

// While it lives, every heap growth takes a whole arena heap; when it goes, the allocator's own
// padding and trim threshold (128 KiB each) are set again, so that memory freed at the top of a
// heap goes back to the system again.
class ArenaPadding {
public:
    ArenaPadding();
    ~ArenaPadding();
    ArenaPadding(const ArenaPadding&) = delete;
    ArenaPadding& operator=(const ArenaPadding&) = delete;
};

// Gives the free memory of every arena and of the main heap back to the system: every arena that
// no running thread holds is trimmed (a short-lived thread takes each and frees a large block in
// it), then malloc_trim returns the free pages inside the heaps.
void ReturnFreedMemory();

}  // namespace AllocatorArenas
