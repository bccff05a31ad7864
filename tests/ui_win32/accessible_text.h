// What a screen reader reads of a window through MSAA, asked as an assistive
// technology asks: the window's client object, then one of its texts.
#pragma once

#include <windows.h>

#include <oleacc.h>

#include <string>

namespace uiwin32test {

// The text of a window's client object that `text` reads (get_accName,
// get_accDescription, ...): "<no object>" without an object, "<none>" when it
// has no such text.
std::wstring AccessibleText(HWND hwnd,
                            HRESULT (STDMETHODCALLTYPE IAccessible::*text)(VARIANT, BSTR*));

}  // namespace uiwin32test
