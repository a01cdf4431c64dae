#pragma once
// Table sine and cosine of whole-degree angles. NuMath fills the 4097-entry
// tables once when it loads; Tsin and Tcos make sure they are built first.

// Fills the tables; thread-safe, a no-op after the first call.
void BuildTrigTables();

float Tsin(int angle);
float Tcos(int angle);

// Radians to whole degrees, truncated towards zero.
int radToAngle(float radians);
