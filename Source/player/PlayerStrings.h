#pragma once
// The program's string table: the configuration dialog's texts in English
// at 1000 to 1070 and in Chinese at the same ids plus 1000, as UTF-8.

// Null for an id the table does not hold (1016 to 1018 and their twins
// among them).
const char* FindPlayerString(unsigned id);
