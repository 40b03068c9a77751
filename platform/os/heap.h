#pragma once

namespace os {

// Keeps freed heap memory in the process instead of handing it back to the system after every
// operation: a label or a list frees megabytes that the next one needs again, and fresh pages
// from the system cost more than the work itself. Call once at start.
void keepFreedHeap();

} // namespace os
