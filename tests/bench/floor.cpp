// The benchmark's floor: the least a Windows program can do. No C runtime,
// KERNEL32 alone, built like startlog itself, and it only ends.
#include <windows.h>

extern "C" void StartProcess() { ExitProcess(0); }
