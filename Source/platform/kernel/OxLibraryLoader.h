#pragma once
// Shared libraries over the dynamic loader. A module handle is the base
// address of the loaded object, as on Windows, so an address inside a module
// leads to its handle and the handle leads to its file.
#include <string>
#include <vector>

namespace OxPlatform {

// Loads a library. A name without a separator is looked for in the extra
// search folders (front first), then by the loader's own rules. A name
// ending in ".dll" that is not found is tried again with ".so".
void* LoadLibrary(const char* name, const std::vector<std::string>& searchFolders);
void FreeLibrary(void* module);
void* GetProcAddress(void* module, const char* name);

// The module of the program itself.
void* ExecutableModule();
// The module that holds an address; null when none does.
void* ModuleFromAddress(const void* address);
// A module already loaded whose file name (with or without folder, with
// ".dll" standing for ".so") matches; null when none is.
void* FindLoadedModule(const char* name);
// The absolute file name of a module; empty when it is unknown.
std::string ModuleFileName(void* module);

} // namespace OxPlatform
