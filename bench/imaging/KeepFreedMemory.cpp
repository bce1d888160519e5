// bench_imaging allocates as the programs do: freed picture buffers stay in the heap for the next
// picture (platform/MemoryReuse.h), set before any benchmark allocates.
#include "platform/MemoryReuse.h"

namespace {

[[maybe_unused]] const bool freedMemoryKept = platform::KeepFreedMemoryForReuse();

}  // namespace
