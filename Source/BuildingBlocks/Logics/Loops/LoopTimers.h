#pragma once
// The blocks that measure time: a timer that loops until a duration has
// passed, a delayer that waits by staying active, and a chronometer.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareTimer();
OXObjectDeclaration* DeclareDelayer();
OXObjectDeclaration* DeclareChrono();
