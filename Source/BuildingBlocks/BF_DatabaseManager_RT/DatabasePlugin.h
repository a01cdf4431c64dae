#pragma once
// The library's two plug-in infos: the database blocks and the database
// manager, whose callbacks make and delete one manager per context.
struct OXPluginInfo;

int GetDatabaseInfoCount();
// Null for an index other than 0 and 1.
OXPluginInfo* GetDatabaseInfo(int index);
