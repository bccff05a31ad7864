// The package as the front ends see it: the folder a user names, the new
// serials it offers and the command on its folder.
#include "firmware/package.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/package.h"
#include "tests/support/test_support.h"

namespace firmware {
namespace {

TEST(Package, ANamedFolderIsAPackageOnlyWithItsBuildScript) {
  testsupport::Package package;
  package.WithDriverFolder();
  const std::string folder = package.Path();
  const std::string given = folder.substr(0, folder.size() - 1);  // without its separator
  testsupport::WriteFileBytes(package / "ein-file", "x");
  std::string refusal;
  struct Case {
    const char* name;
    std::string given;
    std::string refusal;
  };
  const Case refused[] = {
      {"no such folder", package / "fehlt",
       "Der Ordner \"" + (package / "fehlt") + "\" existiert nicht."},
      {"a file", package / "ein-file",
       "Der Ordner \"" + (package / "ein-file") + "\" existiert nicht."},
      {"no script", given,
       "Im Ordner \"" + folder +
           "\" liegt weder CompileAs.bat noch CompileAs.sh: er ist kein Firmwarepaket."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    refusal.clear();
    EXPECT_FALSE(Package::Named(c.given, refusal));
    EXPECT_EQ(refusal, c.refusal);
  }
  package.WithScript();
  refusal.clear();
  const auto named = Package::Named(given, refusal);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->Folder(), folder) << "the full path with its separator";
  EXPECT_EQ(refusal, "");
}

TEST(Package, NewSerialsAreOfTheirTypeAndRedrawingKeepsTheType) {
  const testsupport::TempFolder folder("serials");
  Package package(folder.Path());
  struct Case {
    int type;
    const char* characters;
  };
  const Case cases[] = {
      {0, "0123456789"},
      {1, "0123456789ABCDEF"},
      {2, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
      {3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const FirmwareCommand::Redraw redraw = package.Redrawing(c.type);
    for (const std::string& serial : {package.NewSerial(c.type), redraw()}) {
      ASSERT_EQ(serial.size(), 16u) << serial;
      EXPECT_EQ(serial.find_first_not_of(c.characters), std::string::npos) << serial;
    }
    EXPECT_NE(package.NewSerial(c.type), package.NewSerial(c.type));
  }
  EXPECT_EQ(package.NewSerial(-1), "");
  EXPECT_EQ(package.NewSerial(4), "");
}

}  // namespace
}  // namespace firmware
