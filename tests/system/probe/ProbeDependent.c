/* A library that the test puts in the system folder; it imports the probe dependency by name. */
__declspec(dllimport) int TarnwickProbeDependency(void);
__declspec(dllexport) int TarnwickProbeDependent(void) { return TarnwickProbeDependency(); }
