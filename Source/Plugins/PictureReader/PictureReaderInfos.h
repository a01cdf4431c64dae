#pragma once
// The plug-in infos of the three picture readers, by reader index.

struct OXPluginInfo;

constexpr int BmpReaderIndex = 0;
constexpr int TgaReaderIndex = 1;
constexpr int PcxReaderIndex = 2;
constexpr int PictureReaderCount = 3;

// Null outside 0 to PictureReaderCount - 1.
OXPluginInfo* PictureReaderInfo(int index);
