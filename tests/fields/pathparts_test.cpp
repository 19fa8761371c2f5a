/*
 * Checks how a path is split into folder, name, stem and extension, once by Windows rules and once
 * by POSIX rules. Each case holds a path and the four strings expected of it, and expect_parts
 * compares them one by one. The two fixtures differ in the rules their test passes on, so the
 * fixture a suite names decides how its cases are judged.
 */
#include "pathparts.h"

#include <gtest/gtest.h>

namespace {

// Filled by position, so the order of the fields matters. In each case stem and ext joined give
// name, while folder and name need not give back path, since separators between them may be
// dropped.
struct PathCase {
    std::string path, folder, name, stem, ext;
};

// GoogleTest finds this by argument type and uses it to show the parameter. The quotes keep the
// empty path visible.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.path << '"'; }

// EXPECT, not ASSERT, so one wrong part does not hide the others.
void expect_parts(const PathCase& c, gui::path_rules rules) {
    EXPECT_EQ(gui::folder_part(c.path, rules), c.folder);
    EXPECT_EQ(gui::file_name(c.path, rules), c.name);
    EXPECT_EQ(gui::file_stem(c.path, rules), c.stem);
    EXPECT_EQ(gui::extension(c.path, rules), c.ext);
}

class PathParts : public testing::TestWithParam<PathCase> {};

TEST_P(PathParts, SplitsByWindowsRules) { expect_parts(GetParam(), gui::path_rules::windows); }

// The extension starts at the last dot of the name: cat.tar.png gives cat.tar and .png. A dot in a
// folder, as in pic.set, does not count, and a name that only starts with a dot has no extension.
INSTANTIATE_TEST_SUITE_P(
    OutputNaming, PathParts,
    testing::Values(PathCase{"C:/pics/cat.png", "C:/pics", "cat.png", "cat", ".png"},
                    PathCase{"C:\\pics\\cat.png", "C:\\pics", "cat.png", "cat", ".png"},
                    PathCase{"C:/pics/cat.tar.png", "C:/pics", "cat.tar.png", "cat.tar", ".png"},
                    PathCase{"C:/pic.set/cat", "C:/pic.set", "cat", "cat", ""},
                    PathCase{"C:/pics/.png", "C:/pics", ".png", ".png", ""},
                    PathCase{"C:/cat.png", "C:/", "cat.png", "cat", ".png"},
                    PathCase{"C:cat.png", "C:", "cat.png", "cat", ".png"},
                    PathCase{"cat.png", "", "cat.png", "cat", ".png"},
                    PathCase{"", "", "", "", ""}));

// Separators before the name are dropped, however many there are, unless they form the root:
// C:/pics//cat.png gives C:/pics, but C:/ and / keep theirs. "C:" gains no slash, since that would
// turn a path relative to the drive's current folder into one from its root.
INSTANTIATE_TEST_SUITE_P(
    DrivesAndRoots, PathParts,
    testing::Values(PathCase{"C:/", "C:/", "", "", ""},
                    PathCase{"C:\\\\cat.png", "C:\\\\", "cat.png", "cat", ".png"},
                    PathCase{"C:", "C:", "", "", ""},
                    PathCase{"C:pics/cat.png", "C:pics", "cat.png", "cat", ".png"},
                    PathCase{"/", "/", "", "", ""},
                    PathCase{"/cat.png", "/", "cat.png", "cat", ".png"},
                    PathCase{"/a/b.png", "/a", "b.png", "b", ".png"},
                    PathCase{"C:/pics//cat.png", "C:/pics", "cat.png", "cat", ".png"},
                    PathCase{"C:/pics/", "C:/pics", "", "", ""},
                    PathCase{"a\\/b", "a", "b", "b", ""}));

// Server and share together act as the drive, so the separator after the share is kept like the
// one in C:/, while the one after a further folder goes. Dots in server or share names start no
// extension.
INSTANTIATE_TEST_SUITE_P(
    NetworkShares, PathParts,
    testing::Values(
        PathCase{"//server/share/a.png", "//server/share/", "a.png", "a", ".png"},
        PathCase{"//server/share", "//server/share", "", "", ""},
        PathCase{"//server/share/", "//server/share/", "", "", ""},
        PathCase{"\\\\server\\share\\dir\\x.png", "\\\\server\\share\\dir", "x.png", "x", ".png"},
        PathCase{"\\\\server/share\\dir/x.png", "\\\\server/share\\dir", "x.png", "x", ".png"},
        PathCase{"//srv.a/sh.b", "//srv.a/sh.b", "", "", ""},
        // A share cut short is a drive all by itself.
        PathCase{"//server", "//server", "", "", ""},
        PathCase{"//", "//", "", "", ""}));

// Dots at the start of a name belong to the stem, so ..png has no extension, while a..png splits
// at its last dot into "a." and ".png". A final dot is an extension by itself.
INSTANTIATE_TEST_SUITE_P(
    Dots, PathParts,
    testing::Values(PathCase{"a..png", "", "a..png", "a.", ".png"},
                    PathCase{"..png", "", "..png", "..png", ""},
                    PathCase{"...", "", "...", "...", ""},
                    PathCase{"a.", "", "a.", "a", "."},
                    PathCase{"cat.tar.", "", "cat.tar.", "cat.tar", "."},
                    PathCase{".a.b", "", ".a.b", ".a", ".b"},
                    PathCase{"C:/a.b/c", "C:/a.b", "c", "c", ""},
                    PathCase{"C:.png", "C:", ".png", ".png", ""},
                    PathCase{"x/a/..", "x/a", "..", "..", ""}));

// A type of its own, because a TEST_P runs for each suite of its fixture; sharing PathParts would
// judge these cases by Windows rules too.
class PosixPathParts : public testing::TestWithParam<PathCase> {};

// The same text can split differently here: C:/cat.png has the folder "C:" instead of "C:/", and
// C:cat.png has none.
TEST_P(PosixPathParts, SplitsByPosixRules) { expect_parts(GetParam(), gui::path_rules::posix); }

// Only "/" separates: backslashes, colons and leading "//" are parts of names.
INSTANTIATE_TEST_SUITE_P(
    Posix, PosixPathParts,
    testing::Values(PathCase{"/x/back\\slash.png", "/x", "back\\slash.png", "back\\slash", ".png"},
                    PathCase{"C:cat.png", "", "C:cat.png", "C:cat", ".png"},
                    PathCase{"C:/cat.png", "C:", "cat.png", "cat", ".png"},
                    PathCase{"//a/b/x.png", "//a/b", "x.png", "x", ".png"},
                    PathCase{"/cat.png", "/", "cat.png", "cat", ".png"},
                    PathCase{"//cat.png", "//", "cat.png", "cat", ".png"},
                    PathCase{"/", "/", "", "", ""},
                    PathCase{"cat.png", "", "cat.png", "cat", ".png"},
                    PathCase{"a//b//c.png", "a//b", "c.png", "c", ".png"},
                    PathCase{"a/b/", "a/b", "", "", ""},
                    PathCase{".png", "", ".png", ".png", ""},
                    PathCase{"cat.tar.png", "", "cat.tar.png", "cat.tar", ".png"},
                    PathCase{"a.b\\c", "", "a.b\\c", "a", ".b\\c"},
                    PathCase{"", "", "", "", ""}));

}  // namespace
