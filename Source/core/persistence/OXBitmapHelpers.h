#pragma once
// Picture files to and from platform bitmaps and images, through the bitmap
// reader of the file's extension (or the "bmp" reader when it has none).
#include "NuImageDescEx.h"

class OXBitmapReader;
struct OXBitmapProperties;

// A new platform bitmap of the picture, or null.
void* OXLoadBitmap(const char* fileName);
// 1 when the reader saved the image with its default save properties, else 0.
int OXSaveBitmap(const char* fileName, const NuImageDescEx& image);
int OXSaveBitmap(const char* fileName, void* bitmap);
// Gives a picture's pixels and palette back to the reader that decoded them
// and clears both pointers.
void OXGiveBackReaderPicture(OXBitmapReader* reader, OXBitmapProperties* picture);
