#pragma once
// The window build's program file, which the benchmarks run as a bench
// would: "" in a build without the window, which does not make it.

#ifdef PELLARIN_PROGRAM_PATH
inline constexpr const char* kProgramPath = PELLARIN_PROGRAM_PATH;
#else
inline constexpr const char* kProgramPath = "";
#endif
