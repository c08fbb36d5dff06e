// The executable's entry point. There is no C runtime to start first: the
// process frame is all there is.
#include "startlog/process_frame.h"

extern "C" void StartProcess() { RunProcess(); }
