/*
 * Gets the MSAA object for the window's client area, runs the getter passed in on it and copies
 * the returned string before freeing it.
 */
#include "tests/ui_win32/accessible_text.h"

namespace uiwin32test {

std::wstring AccessibleText(HWND hwnd,
                            HRESULT (STDMETHODCALLTYPE IAccessible::*text)(VARIANT, BSTR*)) {
  IAccessible* accessible = nullptr;
  if (FAILED(::AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&accessible)))) {
    return L"<no object>";
  }
  VARIANT self;
  ::VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR value = nullptr;
  std::wstring result = L"<none>";
  // A getter answers a missing text with S_FALSE, which SUCCEEDED would accept as well.
  if ((accessible->*text)(self, &value) == S_OK && value != nullptr) {
    result.assign(value, ::SysStringLen(value));
    ::SysFreeString(value);
  }
  accessible->Release();
  return result;
}

}  // namespace uiwin32test
