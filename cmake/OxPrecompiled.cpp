// Compiled only so that the build precompiles its target's headers for the
// targets that reuse them (cmake/OxPrecompiledHeaders.cmake).
