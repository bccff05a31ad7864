// The resources compiled into Firmwaretool.exe, read back as Windows reads
// them: the version information, the application manifest and the main icon.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/expected_texts.h"

namespace uiwin32test {
namespace {

// Reads the program file from disk without running it. The version test fetches the version block
// through VersionInfo and looks up single values inside it, while the other two tests load the
// file as data and find the manifest and the icons as resources. The expected version numbers and
// the private build text come from FT_EXPECTED_ macros set outside the code, so they follow the
// build.
const wchar_t kProgram[] = FT_PROGRAM_PATH;

// Asks for the size first, then fills a buffer of that size. The result is empty both when the
// program has no version information and when reading it fails, so a caller has one case to check.
std::vector<BYTE> VersionInfo() {
  DWORD handle = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(kProgram, &handle);
  std::vector<BYTE> data(size);
  if (size == 0 || !::GetFileVersionInfoW(kProgram, 0, size, data.data())) data.clear();
  return data;
}

TEST(ProgramResourcesTest, TheVersionInformationHoldsEveryEntry) {
  // VerQueryValueW returns pointers into this buffer, so it has to live as long as fixed,
  // translation and the values are used.
  const std::vector<BYTE> data = VersionInfo();
  ASSERT_FALSE(data.empty()) << "no version information in the program";

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(FT_EXPECTED_MINOR, FT_EXPECTED_MAJOR));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(FT_EXPECTED_BUILD, FT_EXPECTED_PATCH));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(FT_EXPECTED_MINOR, FT_EXPECTED_MAJOR));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(FT_EXPECTED_BUILD, FT_EXPECTED_PATCH));
  // A build between releases is marked as one made outside the release
  // procedure; a release is not.
  const std::wstring privateBuild = FT_EXPECTED_PRIVATE_BUILD;
  // The mask says which flag bits are valid, and only those are compared.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask,
            privateBuild.empty() ? 0u : static_cast<DWORD>(VS_FF_PRIVATEBUILD));
  EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  struct Translation {
    WORD language, codePage;
  }* translation = nullptr;
  ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
  // Two WORDs make four bytes, so this length also says that exactly one translation is listed.
  ASSERT_EQ(length, sizeof(Translation));
  EXPECT_EQ(translation->language, 0x0407);
  // 1252 is 0x04E4. Language and code page together form the "040704E4" in the string paths below,
  // so a change to either has to be made there as well.
  EXPECT_EQ(translation->codePage, 1252);

  struct {
    const wchar_t* name;
    std::wstring value;
  } entries[] = {
      {L"FileDescription", testsupport::kTitleW},
      {L"FileVersion", FT_EXPECTED_FILE_VERSION},
      {L"ProductVersion", L"1.0.0.0"},
      {L"CompanyName", L"VARELUMEN Lichttechnik GmbH"},
      {L"LegalCopyright", L"Copyright (C) 2008 VARELUMEN Lichttechnik GmbH"},
      {L"InternalName", L""},
      {L"LegalTrademarks", L""},
      {L"OriginalFilename", L""},
      {L"ProductName", L""},
      {L"Comments", L""},
  };
  for (const auto& entry : entries) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(entry.name)));
    wchar_t* value = nullptr;
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040704E4\\") + entry.name;
    // An entry expected to be empty must still be present: a missing one fails here before its
    // value is compared.
    ASSERT_TRUE(
        ::VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length));
    // The reported length can include the terminating null, so the text is cut at the first null
    // within that length.
    EXPECT_EQ(std::wstring(value, value + wcsnlen(value, length)), entry.value);
  }
  // The entry that says which release a private build follows, only there.
  wchar_t* value = nullptr;
  const bool hasPrivateBuild =
      ::VerQueryValueW(data.data(), L"\\StringFileInfo\\040704E4\\PrivateBuild",
                       reinterpret_cast<void**>(&value), &length);
  // Checks both directions: a private build must have the entry, a release must not.
  EXPECT_EQ(hasPrivateBuild, !privateBuild.empty());
  if (hasPrivateBuild) {
    EXPECT_EQ(std::wstring(value, value + wcsnlen(value, length)), privateBuild);
  }
}

TEST(ProgramResourcesTest, TheManifestAndTheGermanMainIconAreThere) {
  // As a data file the program is only mapped: none of its code runs, and its resources can still
  // be found.
  HMODULE module = ::LoadLibraryExW(kProgram, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);

  // Type 24 is RT_MANIFEST, and 1 is the id under which Windows looks for a program's own
  // manifest.
  HRSRC manifest = ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const char* xml = static_cast<const char*>(::LockResource(::LoadResource(module, manifest)));
  // Resource data has no terminating null, so the length is given explicitly.
  const std::string text(xml, ::SizeofResource(module, manifest));
  for (const char* piece :
       {"Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "6595b64144ccf1df",
        "language=\"*\"", "processorArchitecture=\"*\"", "version=\"1.0.0.0\"", "PerMonitorV2"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }

  EXPECT_NE(::FindResourceExW(module, MAKEINTRESOURCEW(14), L"MAINICON",
                              MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)),
            nullptr);
  ::FreeLibrary(module);
}

TEST(ProgramResourcesTest, TheMainIconHoldsEverySizeWindowsAsksFor) {
  HMODULE module = ::LoadLibraryExW(kProgram, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC group = ::FindResourceW(module, L"MAINICON", MAKEINTRESOURCEW(14));
  ASSERT_NE(group, nullptr);
  // The icon group: a six-byte header with the image count, then 14 bytes
  // per image starting with its width and height (0 for 256).
  const auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module, group)));
  // The count is a 16-bit number with the low byte first: the bytes 5 and 0 mean five images.
  const int count = bytes[4] | (bytes[5] << 8);
  std::vector<int> sizes;
  for (int i = 0; i < count; ++i) {
    // The entries follow the header without gaps, so the third one (i = 2) starts at byte 6 + 28 =
    // 34.
    const BYTE* entry = bytes + 6 + 14 * i;
    EXPECT_EQ(entry[0], entry[1]) << "a square image";
    // A single byte ends at 255, which is why 256 is stored as 0.
    sizes.push_back(entry[0] == 0 ? 256 : entry[0]);
  }
  // Compares the order as well as the sizes, so a new or moved image in the icon needs a change
  // here.
  EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 256}));
  // Each of them loads as an icon of its size.
  for (int size : sizes) {
    // Loaded without LR_SHARED, so each icon belongs to the test and is destroyed by it.
    HANDLE icon = ::LoadImageW(module, L"MAINICON", IMAGE_ICON, size, size, 0);
    EXPECT_NE(icon, nullptr) << size;
    if (icon != nullptr) ::DestroyIcon(static_cast<HICON>(icon));
  }
  ::FreeLibrary(module);
}

}  // namespace
}  // namespace uiwin32test
