#pragma once
// Message boxes with the Windows button sets, default buttons and result
// codes. Runs without a screen answer with the default button at once and
// write the caption and text to standard error instead.

namespace OxPlatform {

// The type is the Windows value: button set in bits 0-3 (OK, OK/Cancel,
// Abort/Retry/Ignore, Yes/No/Cancel, Yes/No, Retry/Cancel,
// Cancel/Try again/Continue), icon in bits 4-7, default button in bits 8-11.
// The result is the Windows code of the button (IDOK 1 ... IDCONTINUE 11);
// 0 for an unknown window or button set.
int ShowMessageBox(void* window, const char* utf8Text, const char* utf8Caption, unsigned type);

} // namespace OxPlatform
