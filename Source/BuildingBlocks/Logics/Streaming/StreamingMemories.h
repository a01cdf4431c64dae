#pragma once
// The blocks that remember something of the activation stream from one
// activation to the next: the input that came last, a Boolean's changes,
// when a stream starts and stops, which inputs stay alive, and queues.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareBinaryMemory();
OXObjectDeclaration* DeclareBoolEvent();
OXObjectDeclaration* DeclareSpecificBoolEvent();
OXObjectDeclaration* DeclareStreamingEvent();
OXObjectDeclaration* DeclareTriggerEvent();
OXObjectDeclaration* DeclareStopAndGo();
OXObjectDeclaration* DeclareKeepActive();
OXObjectDeclaration* DeclareFifo();
OXObjectDeclaration* DeclareLifo();
