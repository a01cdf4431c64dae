#pragma once
// The blocks that send messages of a named type with data to an object, a
// group or a class, and those that receive them: counting the owner's
// messages of the last frame, reading their sender and data, switching on
// several types, and waiting through the message manager.
class OXObjectDeclaration;

OXObjectDeclaration* DeclareBroadcastMessage();
OXObjectDeclaration* DeclareCheckForMessage();
OXObjectDeclaration* DeclareGetMessageData();
OXObjectDeclaration* DeclareSendMessage();
OXObjectDeclaration* DeclareSendMessageToGroup();
OXObjectDeclaration* DeclareSwitchOnMessage();
OXObjectDeclaration* DeclareWaitMessage();
