// The data text the drop layer makes of tkdnd's %D text.
#include <string>

#include <gtest/gtest.h>

#include "dnd.h"

namespace {

struct text_case {
    const char* what;
    std::string raw;       // tkdnd's %D: a Tcl list of the dropped paths
    std::string expected;  // what drop1 gets
};

TEST(drop_data_text, one_path_whole_several_as_the_list_and_utf8_repaired) {
    const text_case cases[] = {
        {"plain path", "/home/me/cat.png", "/home/me/cat.png"},
        {"blanks", "{/home/me/my pictures/cat.png}", "/home/me/my pictures/cat.png"},
        {"balanced braces", "{/tmp/{odd} name.png}", "/tmp/{odd} name.png"},
        {"a lone brace", "/tmp/half\\{open.png", "/tmp/half{open.png"},
        {"a backslash", "{C:\\pics\\a.png}", "C:\\pics\\a.png"},
        {"several paths", "/a/x.png {/b/y z.png}", "/a/x.png {/b/y z.png}"},
        {"no path", "", ""},
        {"not a list", "{unclosed", "{unclosed"},
        // "é" and "中" percent-decoded byte by byte into Latin-1 characters.
        {"utf-8 read as latin-1", "/tmp/caf\xc3\x83\xc2\xa9.png", "/tmp/caf\xc3\xa9.png"},
        {"three-byte character", "{/tmp/my \xc3\xa4\xc2\xb8\xc2\xad.png}", "/tmp/my \xe4\xb8\xad.png"},
        {"several paths repaired", "/a/\xc3\x83\xc2\xa9.png /b.png", "/a/\xc3\xa9.png /b.png"},
        // Text that is not UTF-8 read as Latin-1 stays as it came.
        {"genuine latin-1 name", "/tmp/caf\xc3\xa9.png", "/tmp/caf\xc3\xa9.png"},
        {"beyond latin-1", "/tmp/\xe4\xb8\xad \xc3\x83\xc2\xa9.png", "/tmp/\xe4\xb8\xad \xc3\x83\xc2\xa9.png"},
        {"overlong form", "/tmp/\xc3\x80\xc2\x80.png", "/tmp/\xc3\x80\xc2\x80.png"},
        {"surrogate", "/tmp/\xc3\xad\xc2\xa0\xc2\x80.png", "/tmp/\xc3\xad\xc2\xa0\xc2\x80.png"},
        {"cut short", "/tmp/\xc3\xa4\xc2\xb8.png", "/tmp/\xc3\xa4\xc2\xb8.png"},
    };
    for (const text_case& c : cases) EXPECT_EQ(gui::drop_data_text(c.raw), c.expected) << c.what;
}

}  // namespace
