#pragma once
// Texts for a developer, where Windows has its debugger channel. A host
// routes them (the player into its log); without a route they go to
// standard error, one line each.

typedef void (*NuDebugOutputHandler)(const char* text, void* userData);

void NuOutputDebugString(const char* text);
// A null handler restores standard error.
void NuSetDebugOutputHandler(NuDebugOutputHandler handler, void* userData);
