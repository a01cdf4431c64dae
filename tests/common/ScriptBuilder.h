#pragma once
// The tests' compositions build their scripts with the authoring library's
// graph builder.
#include "GraphBuilder.h"

using ScriptBuilder = compose::GraphBuilder;
