#pragma once
// The three exports every block library gives the plug-in manager, written
// once: "OXGetPluginInfoCount", "OXGetPluginInfo" and
// "RegisterBehaviorDeclarations" answer from the functions the library
// names in its entry file,
//
//     const BlockLibraryExports ThisBlockLibrary{ GetGridsPluginInfoCount, GetGridsPluginInfo,
//                                                 RegisterGridsDeclarations };
//
// and the plug-in links BlockLibraryEntry beside its blocks.
#include "XArray.h"

class OXObjectDeclaration;
struct OXPluginInfo;

struct BlockLibraryExports
{
    int (*InfoCount)();
    OXPluginInfo* (*Info)(int index);
    void (*RegisterDeclarations)(XArray<OXObjectDeclaration*>* declarations);
};

extern const BlockLibraryExports ThisBlockLibrary;
