#pragma once
// A shared library and its exports. The wrapper has no destructor of its
// own: a library stays loaded until ReleaseLibrary, so a module handle can
// be kept and released later through a fresh wrapper (Attach).

class NuSharedLibrary
{
public:
    NuSharedLibrary() = default;

    // Frees the module held, then loads the library, keeping the calling
    // thread's floating-point state across the load. Null on failure.
    void* Load(const char* path);
    // Adopts a module loaded elsewhere; a module held before is forgotten.
    void Attach(void* module) { m_Module = module; }
    void* GetFunctionPtr(const char* name);
    void ReleaseLibrary();

    void* GetModule() const { return m_Module; }

private:
    void* m_Module = nullptr;
};
