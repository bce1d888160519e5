#pragma once
// Keeping freed picture buffers in the process for the next picture.
//
// glibc serves a block of 128 KiB or more (its threshold then grows to at most 32 MiB) with a
// mapping of its own and unmaps it on free, and it hands the free top of its heap back to the kernel
// past a trim threshold. A program that turns and scales one photograph after another (a 4000 x 3000
// picture is 36 MB) would then fault every page of every new bitmap in afresh, which costs far more
// than the pixel work itself. After this call freed blocks stay in the heap and the next bitmap of
// about the same size reuses their pages.
//
// The price: the process keeps the memory of its largest moment until it ends. Call it once at
// start-up, before the first picture is allocated, from each program's entry (the Albumforge window
// program, the collection benchmark, bench_imaging); tests and libraries do not call it.
// Threads other than the main one allocate from heaps of at most 64 MiB, so a bigger block there is
// still mapped and unmapped by glibc: picture work belongs on the main thread.

namespace platform {

// True when the allocator now keeps freed blocks; false where it cannot (not glibc, or a glibc that
// refused the settings).
bool KeepFreedMemoryForReuse();

}  // namespace platform
