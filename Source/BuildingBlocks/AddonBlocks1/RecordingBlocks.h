#pragma once
// Recording while a composition runs, and playing it back: "Animation
// Recorder" samples the local transform of an entity (or of every entity of
// a group) into object animations, "Synchro Recorder" writes key presses
// into a data array of timed events, "Synchro Player" replays such an array
// as impulses on the play time.
//
// Each block's state lives in a per-context table keyed by the block, never
// behind an address kept in its locals: a local loaded from a file could
// hold any bytes, and an address must not be saved. The unnamed "Buffer"
// local 0 stays declared, as saved compositions carry it.
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXContext;
struct OXBehaviorContext;

constexpr OXGUID AnimationRecorderGuid(0x00532D07, 0x1DB631CC);
constexpr OXGUID SynchroRecorderGuid(0x62EA3812, 0x1ED661A6);
constexpr OXGUID SynchroPlayerGuid(0x62DA29D8, 0x1BBC6234);

OXERROR CreateAnimationRecorderPrototype(OXBehaviorPrototype** result);
OXERROR CreateSynchroRecorderPrototype(OXBehaviorPrototype** result);
OXERROR CreateSynchroPlayerPrototype(OXBehaviorPrototype** result);

int RunAnimationRecorder(const OXBehaviorContext& context);
int AnimationRecorderCallback(const OXBehaviorContext& context);
int RunSynchroRecorder(const OXBehaviorContext& context);
int SynchroRecorderCallback(const OXBehaviorContext& context);
int RunSynchroPlayer(const OXBehaviorContext& context);
int SynchroPlayerCallback(const OXBehaviorContext& context);

// How many state records the three blocks hold in the context.
int RecordingStatesHeld(OXContext* context);
