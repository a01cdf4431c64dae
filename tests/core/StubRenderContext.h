#pragma once
// The stub lives with the support every test shares.
#include "../common/StubRenderContext.h"
