#pragma once
// Turns a light's attenuation factors as the engine keeps them into the
// three factors the device takes, over the light's range. A range of 0, or
// factors whose sum is not positive, give no attenuation (1, 0, 0).
void ConvertLightAttenuation(float& constant, float& linear, float& quadratic, float range);
