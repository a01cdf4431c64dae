#pragma once
// The error a block of the library raises to stop itself; the engine
// reports it and takes the result as 0.
#include <stdexcept>

class LogicsBlockError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] inline void RaiseLogicsError(const char* text) { throw LogicsBlockError(text); }
