#pragma once

namespace tolvan {

// The main routine: start message, name file, run files, DRIVER, stop.
// Returns the process exit status: 0 after the stop message, non-zero after a
// failure message.
int TOLVAN1A(int argc, char** argv);

}  // namespace tolvan
