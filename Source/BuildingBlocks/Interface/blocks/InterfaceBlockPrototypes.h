/*
 * Declares the functions that the declaration table stores by pointer, one in each row. They share
 * one signature because the table keeps them in the same field: the prototype comes back through
 * the pointer argument and the outcome as an OXERROR. The flow and grid functions are defined in
 * LayoutBlocks.cpp, where they pass the pointer on to MakeBlockPrototype together with a function
 * that declares the pins and parameters.
 */
#pragma once
// The prototypes of the interface library's 28 blocks, by family: fonts,
// texture-font text, sprite and bitmap text, layouts and alignment, screen
// and view, mouse and controls.
#include "OXBehaviorPrototype.h"

// The doubled word follows from the naming rule: Create, then the block's name, here "Create
// Font", then Prototype.
OXERROR CreateCreateFontPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateCreateSystemFontPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateDeleteFontPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetFontPropertiesPrototype(OXBehaviorPrototype** prototype);

OXERROR Create2dTextPrototype(OXBehaviorPrototype** prototype);
OXERROR Create3dTextPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetCaretPositionPrototype(OXBehaviorPrototype** prototype);

OXERROR CreateTextDisplayPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateBitmapTextDisplayPrototype(OXBehaviorPrototype** prototype);

OXERROR Create2dFlowLayoutPrototype(OXBehaviorPrototype** prototype);
OXERROR Create3dFlowLayoutPrototype(OXBehaviorPrototype** prototype);
OXERROR Create2dGridLayoutPrototype(OXBehaviorPrototype** prototype);
OXERROR Create3dGridLayoutPrototype(OXBehaviorPrototype** prototype);
OXERROR Create2dCurveLayoutPrototype(OXBehaviorPrototype** prototype);
OXERROR Create3dCurveLayoutPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateAlign2dPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateAlign3dPrototype(OXBehaviorPrototype** prototype);

OXERROR Create2dPickingPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetPickablePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateAdditionalViewPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateResizeViewPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetProportionalScreenPosPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetScreenProportionalPosPrototype(OXBehaviorPrototype** prototype);

OXERROR CreateMouseCursorPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateMouseCursorSystemPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateDragAndDropPrototype(OXBehaviorPrototype** prototype);
// The table lists this block simply as "PushButton", so a search for the function's full name does
// not find its row's name.
OXERROR CreateInterfacePushButtonPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateDrawRectanglePrototype(OXBehaviorPrototype** prototype);
