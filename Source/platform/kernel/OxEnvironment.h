#pragma once
// The process environment.
#include <string>

namespace OxPlatform {

// False when the variable is not set.
bool GetEnvironmentVariable(const char* name, std::string* value);
// A null value removes the variable.
bool SetEnvironmentVariable(const char* name, const char* value);

} // namespace OxPlatform
