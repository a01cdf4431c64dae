#pragma once
// What "Character Grid Path Follow" hands to a new follower.

class OXBeObject;
class OXBehavior;

struct GridFollowParameters
{
    // The block's target, a character.
    OXBeObject* Character = nullptr;
    int PathId = -1;
    // The "Direction" enumeration: 1 "X" ... 6 "-Z".
    int Direction = 1;
    float ChangeDirectionFactor = 0.2f;
    // Radians.
    float LimitAngle = 1.2217305f;
    float Fuzzyness = 0.0f;
    int ToAndFro = 0;
    // Milliseconds.
    float MaxBlockedTime = 10000.0f;
    float BlockedDistance = 0.0f;
    // Milliseconds; 0 without "Manage Teleporters".
    float EnterTime = 0.0f;
    float TravelTime = 0.0f;
    float ExitTime = 0.0f;
    OXBehavior* Block = nullptr;
};
