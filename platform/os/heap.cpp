#include "platform/os/heap.h"

#include <malloc.h>

namespace os {

void keepFreedHeap() {
    // Up to 64 MiB of free memory at the top of the heap stays; more is still given back.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

} // namespace os
