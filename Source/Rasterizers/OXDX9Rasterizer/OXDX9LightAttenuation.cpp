/*
 * Divides the factors by their sum and spreads the linear and quadratic parts over the range,
 * writing the results back in place.
 */
#include "OXDX9LightAttenuation.h"

void ConvertLightAttenuation(float& constant, float& linear, float& quadratic, float range)
{
    const float sum = constant + linear + quadratic;
    // Written as negated comparisons so that a NaN range or sum also ends up here.
    if (!(range > 0.0f) || !(sum > 0.0f)) {
        constant = 1.0f;
        linear = 0.0f;
        quadratic = 0.0f;
        return;
    }
    // Factors 1, 1, 0 over a range of 10 give k = 0.5, linear 0.025 and quadratic 0.00125.
    const float k = 1.0f / sum;
    const float newLinear = (linear + 2.0f * quadratic) * (k / range) * k;
    const float newQuadratic = k * quadratic * k / (range * range) + newLinear * newLinear / k;
    constant = k;
    linear = newLinear;
    quadratic = newQuadratic;
}
