#pragma once
// Results of the picture readers' read and save operations: plain ints that
// the engine and the Player test against 0.

constexpr int PictureOk = 0;
constexpr int PictureNullArgument = 1;
// The file cannot be opened or a read fails.
constexpr int PictureReadError = 2;
// Not this format, or a variant that is not supported.
constexpr int PictureUnsupported = 3;
// Corrupt or impossible values, or an image too large.
constexpr int PictureCorrupt = 4;
constexpr int PictureUnsupportedOperation = 7;
