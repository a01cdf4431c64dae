#pragma once
// Picture files to and from platform bitmaps and images, through the bitmap
// reader of the file's extension (or the "bmp" reader when it has none).
#include "NuImageDescEx.h"

// A new platform bitmap of the picture, or null.
void* OXLoadBitmap(const char* fileName);
// 1 when the reader saved the image with its default save properties, else 0.
int OXSaveBitmap(const char* fileName, const NuImageDescEx& image);
int OXSaveBitmap(const char* fileName, void* bitmap);
