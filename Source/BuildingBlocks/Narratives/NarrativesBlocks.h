#pragma once
// The prototypes of the library's blocks, one creation function each, and
// what the blocks share: the scenes they work in and the objects their
// inputs name.
#include "BlockAccess.h"
#include "OXBehaviorPrototype.h"

class OXBehavior;
class OXScene;

// Scripts.
OXERROR CreateActivateObjectPrototype(OXBehaviorPrototype** result);
OXERROR CreateActivateScriptPrototype(OXBehaviorPrototype** result);
OXERROR CreateDeactivateObjectPrototype(OXBehaviorPrototype** result);
OXERROR CreateDeactivateScriptPrototype(OXBehaviorPrototype** result);
OXERROR CreateExecuteScriptPrototype(OXBehaviorPrototype** result);
OXERROR CreateCallScriptPrototype(OXBehaviorPrototype** result);
OXERROR CreateAttachScriptPrototype(OXBehaviorPrototype** result);

// Scenes.
OXERROR CreateGetCurrentScenePrototype(OXBehaviorPrototype** result);
OXERROR CreateLaunchScenePrototype(OXBehaviorPrototype** result);
OXERROR CreateAddObjectToScenePrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveObjectFromScenePrototype(OXBehaviorPrototype** result);

// Objects.
OXERROR CreateObjectCreatePrototype(OXBehaviorPrototype** result);
OXERROR CreateObjectCopyPrototype(OXBehaviorPrototype** result);
OXERROR CreateObjectDeletePrototype(OXBehaviorPrototype** result);
OXERROR CreateObjectRenamePrototype(OXBehaviorPrototype** result);
OXERROR CreateDeleteDynamicObjectsPrototype(OXBehaviorPrototype** result);
OXERROR CreateObjectLoadPrototype(OXBehaviorPrototype** result);

// States.
OXERROR CreateSetICPrototype(OXBehaviorPrototype** result);
OXERROR CreateRestoreICPrototype(OXBehaviorPrototype** result);
OXERROR CreateSaveStatePrototype(OXBehaviorPrototype** result);
OXERROR CreateReadStatePrototype(OXBehaviorPrototype** result);
OXERROR CreateActivateGlobalStatePrototype(OXBehaviorPrototype** result);
OXERROR CreateIsGlobalStateActivePrototype(OXBehaviorPrototype** result);
OXERROR CreateDeactivateGlobalStatePrototype(OXBehaviorPrototype** result);

// Media loaders.
OXERROR CreateTextureLoadPrototype(OXBehaviorPrototype** result);
OXERROR CreateSpriteLoadPrototype(OXBehaviorPrototype** result);
OXERROR CreateSoundLoadPrototype(OXBehaviorPrototype** result);

// A declaration that only records a dependency: no pins, no function.
OXERROR CreateDummyPrototype(OXBehaviorPrototype** result);

// The scene of the behaviour context, which most blocks work in.
inline OXScene* BehaviorScene(const BlockAccess& block) { return block.BehaviorContext().CurrentScene; }
// The scene being played as the context has it.
OXScene* PlayedScene(const BlockAccess& block);
// The script an input names; null for none or another class.
OXBehavior* ScriptInput(const BlockAccess& block, int index);
