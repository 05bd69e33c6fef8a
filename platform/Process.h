// Process-wide settings for a batch tool.
#pragma once

namespace platform {

// Writes to a pipe whose reader has gone fail instead of ending the process
// halfway through a file.
void ignoreBrokenPipes();

// A batch allocates and frees buffers the size of each file, one file after
// the other; where the allocator would hand large freed buffers back to the
// system at once, every file would fault in fresh pages, costing more than
// the conversion itself. Keeps them for the next file instead.
void keepFreedBuffers();

// A number that tells this process from others running at the same time.
unsigned processId();

} // namespace platform
