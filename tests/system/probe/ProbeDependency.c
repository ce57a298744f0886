/* The library that the probe library imports. The test puts it in the current folder and on PATH only. */
__declspec(dllexport) int TarnwickProbeDependency(void) { return 42; }
