/*
 * Names the positions of the block's inputs, outputs, parameters and locals. The values are plain
 * counts, so each list has to keep the order in which CreateParticleSystemPrototype declares its
 * items.
 */
#pragma once
// The pins, parameters and settings of the shared "Particle Systems"
// prototype, by the indices a block addresses them with.

enum ParticleSystemInputs { OnInput = 0, OffInput = 1, FreezeInput = 2, ImpactsLoopIn = 3 };
enum ParticleSystemOutputs { ExitOn = 0, ExitOff = 1, ExitFreeze = 2, ImpactsLoopOut = 3 };

enum ParticleSystemParameters {
    EmissionDelayPin = 0,
    EmissionDelayVariancePin,
    YawVariancePin,
    PitchVariancePin,
    SpeedPin,
    SpeedVariancePin,
    AngularSpeedPin,
    AngularSpeedVariancePin,
    LifespanPin,
    LifespanVariancePin,
    MaximumNumberPin,
    EmissionPin,
    EmissionVariancePin,
    InitialSizePin,
    InitialSizeVariancePin,
    EndingSizePin,
    EndingSizeVariancePin,
    BouncePin,
    BounceVariancePin,
    WeightPin,
    WeightVariancePin,
    SurfacePin,
    SurfaceVariancePin,
    InitialColorPin,
    InitialColorVariancePin,
    EndingColorPin,
    EndingColorVariancePin,
    TexturePin,
    InitialTextureFramePin,
    InitialTextureFrameVariancePin,
    TextureSpeedPin,
    TextureSpeedVariancePin,
    TextureFrameCountPin,
    TextureLoopPin,
    RealTimeModePin,
    DeltaTimePin,
    // One past the last pin: 36, the number of input parameters the prototype declares.
    ParticleSystemParameterCount,
};

// Locals and settings share one numbering, locals first. The three locals take 0 to 2, so the
// first setting is 3 and DisplaySetting is 13. A new local would shift all the settings.
enum ParticleSystemLocals {
    EmitterLocal = 0,
    ActivityLocal,
    EmissionTimeLocal,
    MaximumNumberSetting,
    RenderingSetting,
    SourceBlendSetting,
    DestinationBlendSetting,
    ObjectsSetting,
    EvolutionsSetting,
    VariancesSetting,
    DeflectorsSetting,
    DeflectorMessageSetting,
    InteractorsSetting,
    DisplaySetting,
};

enum ParticleImpactOutputs { ImpactPosition = 0, ImpactDirection, ImpactObject, ImpactTextureCoordinates };

// Bits of the "Activity" local.
enum ParticleActivity { ActivityOn = 1, ActivityFrozen = 2 };
