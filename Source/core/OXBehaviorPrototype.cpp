/*
 * Stores the prototype's name, turning a null one into an empty string.
 */
#include "OXBehaviorPrototype.h"

OXBehaviorPrototype::OXBehaviorPrototype(const char* name) : m_Name(name ? name : "") {}

OXBehaviorPrototype::~OXBehaviorPrototype() = default;
