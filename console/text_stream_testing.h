// For tests and the whole-dialogue fuzz target only, never for the program: starting the
// console's run-wide state afresh for a run again in one process (ResetConsole). Defined
// in text_stream.cc.
#pragma once

namespace sphere::console {

// Puts both streams and the pending I/O code back as a process starts with them;
// InitStreams then starts them up as at any start, and reads the code page afresh.
void ResetConsole();

}  // namespace sphere::console
