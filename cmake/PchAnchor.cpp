// The one source of the precompiled-header holders (tarnwick_precompiled in cmake/TarnwickTargets.cmake):
// a target needs a source for CMake to compile its precompiled header, which the other targets reuse.
