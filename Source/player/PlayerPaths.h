#pragma once
// The player's paths. They are written as the game's data writes them
// ('\' separators, ".\" and "..\" folders) and turned into this system's
// paths (NuDataPath) wherever the file system is asked.
#include <string>

namespace PlayerPaths {

// The second path when the first is empty; otherwise the first without one
// trailing '\' or '/', a '\', then the second.
std::string Join(const std::string& first, const std::string& second);
// A path beginning with '/', or with a letter and a colon.
bool IsAbsolute(const std::string& path);
// An absolute path as it is; any other is the current folder, a '\' and the
// path. One trailing '\' or '/' of the result is dropped. False when the
// current folder cannot be read.
bool MakeAbsolute(const std::string& path, std::string& absolute);
// An absolute path as it is; any other joined to the current folder. False
// when the current folder cannot be read.
bool JoinToCurrentFolder(const std::string& path, std::string& absolute);
// The path up to and including its last '\' or '/', empty without one.
std::string FolderOf(const std::string& path);

// The program's own path, however long; empty when it cannot be read.
std::string ProgramPath();
// The program's folder with its trailing separator, empty when unknown.
std::string ProgramFolder();

// A relative path of a file that exists in the start folder becomes that
// file's absolute path; any other path is returned as it is.
std::string FromStartFolder(const std::string& path, const std::string& startFolder);
// The current folder, empty when it cannot be read.
std::string CurrentFolder();

// The path as this system names it.
std::string Native(const std::string& path);
bool Exists(const std::string& path);
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// The path as a person reads it in a line of the log: this system's
// absolute name for it, '/' separators, no "." or repeated separators.
std::string ForDisplay(const std::string& path);
// Paths equal without regard to ASCII letter case, with '\' and '/' alike.
bool SamePath(const std::string& first, const std::string& second);

} // namespace PlayerPaths
