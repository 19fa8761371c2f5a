// The "convert vox file" button in the real window: what it reads, the output
// name it picks with the overwrite question, and what a failure leaves behind.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "png_write.h"
#include "voxread.h"
#include "window_fixture.h"
#include "working_folder.h"

namespace {

namespace fs = std::filesystem;
using enginetest::filled;
using enginetest::readvox;
using enginetest::scratch;

const testsupport::rgba red{200, 0, 0, 255};

// Takes the first match that has a word after it. A missing option, or one that ends the list,
// gives a text such as "<no -title>", which then shows up in the failed comparison. Writing the
// bound as i + 1 < size also keeps an empty list from wrapping below zero.
std::string word_after(const std::vector<std::string>& words, const std::string& option) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == option) return words[i + 1];
    return "<no " + option + ">";
}

// A file that cannot be opened reads as "", so a comparison with "old" also fails when the file
// has gone.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

class convert_test : public gui_test::window_test {
protected:
    // Fills the fields as a user would and presses the button. The message
    // boxes answer from `answers`; errors that reach the toolkit are caught.
    void convert(const std::string& path, const std::string& width, const std::string& depth,
                 std::vector<std::string> answers = {}) {
        gui::settext(win().txtbox1, path);
        gui::settext(win().txtbox1w1, width);
        gui::settext(win().txtboxd1, depth);
        press_convert(std::move(answers));
    }

    // Presses with the fields as they stand, so a test can press again without refilling them.
    // Both recordings must be in place before the press, because the boxes and errors come up
    // during it. They are made anew each time, and boxes() and errors() then speak of the latest
    // press alone.
    void press_convert(std::vector<std::string> answers = {}) {
        boxes_ = &record("tk_messageBox", std::move(answers));
        errors_ = &record("::plinthcast_bgerror");
        press(win().btnrun);
    }

    // Each box shown, as "<title>: <message>"; fails on a box of the wrong kind.
    std::vector<std::string> boxes() const {
        // Usable only after a press, since boxes_ is null until then. A box that lacks an option
        // still gets an entry, with the "<no ...>" text in its place.
        std::vector<std::string> shown;
        for (const auto& call : boxes_->calls) {
            std::string title = word_after(call, "-title");
            std::string kind = word_after(call, "-type") + " " + word_after(call, "-icon");
            // The title decides which kind is expected: "waring", spelled as the window shows it,
            // is the overwrite question, and any other title must be a plain information box.
            EXPECT_EQ(kind, title == "waring" ? "yesnocancel question" : "ok info") << title;
            shown.push_back(title + ": " + word_after(call, "-message"));
        }
        return shown;
    }

    // The messages of the errors the press ended with (at most one).
    std::vector<std::string> errors() const {
        std::vector<std::string> messages;
        // An error call without arguments still adds an entry, so the count of errors stays right.
        for (const auto& call : errors_->calls) messages.push_back(call.empty() ? "" : call[0]);
        return messages;
    }

    scratch dir;

private:
    // Set by press_convert and not owned here.
    gui_test::recording* boxes_ = nullptr;
    gui_test::recording* errors_ = nullptr;
};

// Width and depth texts: what reaches the engine shows in the model's size
// (x is the width used, y the depth).
TEST_F(convert_test, number_fields_reach_the_engine_or_end_the_press) {
    struct row {
        std::string width, depth;
        bool refused;
        std::uint32_t sizex, sizey;
        std::string error_names;  // the field an error names
    };
    // The picture is 20 pixels wide, so an expected width of 20 means the whole picture: that is
    // the outcome for an empty field, for 0, for a negative number and for one far too large. An
    // empty depth gives 3. Blanks around a number, a plus sign and single underscores between
    // digits are accepted, so "2_56" is 256, while a field of blanks alone is refused although an
    // empty one is not.
    const std::vector<row> rows = {
        {"", "", false, 20, 3, ""},
        {" 12 ", "3", false, 12, 3, ""},
        {"+12", "3", false, 12, 3, ""},
        {"1_2", "3", false, 12, 3, ""},
        {"-4", "3", false, 20, 3, ""},
        {"0", "3", false, 20, 3, ""},
        {"99999999999999999999", "3", false, 20, 3, ""},
        {"", " 5 ", false, 20, 5, ""},
        {"", "2_56", false, 20, 256, ""},
        {"12.5", "3", true, 0, 0, "width1"},
        {"abc", "3", true, 0, 0, "width1"},
        {"12abc", "3", true, 0, 0, "width1"},
        {" ", "3", true, 0, 0, "width1"},
        {"1__2", "3", true, 0, 0, "width1"},
        {"", "abc", true, 0, 0, "d1"},
        {"", " ", true, 0, 0, "d1"},
        {"x", "y", true, 0, 0, "width1"},  // the width is read first
    };
    const std::string pic = dir.path("cat.png"), vox = dir.path("cat.vox");
    testsupport::write_png(pic, 20, 1, filled(20, red));
    for (const row& r : rows) {
        SCOPED_TRACE("width '" + r.width + "', depth '" + r.depth + "'");
        convert(pic, r.width, r.depth);
        if (r.refused) {
            EXPECT_TRUE(boxes().empty());
            // Stops the test here if there is no error, because the next line indexes the first
            // one.
            ASSERT_EQ(errors().size(), 1u);
            // The colon and blank after the name tie the match to the field's name as a label in
            // the message.
            EXPECT_NE(errors()[0].find(r.error_names + ": "), std::string::npos) << errors()[0];
            // A refused press must leave no model behind, not even an empty file.
            EXPECT_EQ(dir.names(), std::vector<std::string>{"cat.png"});
        } else {
            EXPECT_EQ(boxes(), std::vector<std::string>{"convert: done " + vox});
            EXPECT_TRUE(errors().empty());
            enginetest::model m = readvox(vox);
            EXPECT_EQ(m.sizex, r.sizex);
            EXPECT_EQ(m.sizey, r.sizey);
            // The picture's height of 1 becomes z.
            EXPECT_EQ(m.sizez, 1u);
        }
        // The press changes no field.
        EXPECT_EQ(tk::entry_text(win().txtbox1w1), r.width);
        EXPECT_EQ(tk::entry_text(win().txtboxd1), r.depth);
        // Without this the next row would find cat.vox in its way and meet the overwrite question,
        // for which it has no answer. After a refused row there is nothing to remove, which is no
        // error.
        fs::remove(vox);
    }
}

TEST_F(convert_test, remove_hide_box_reaches_the_engine) {
    const std::string pic = dir.path("cube.png"), vox = dir.path("cube.vox");
    testsupport::write_png(pic, 3, 3, filled(9, red));
    // The unticked run has to come first: the same window serves both, and nothing clears the box
    // again.
    for (bool ticked : {false, true}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        if (ticked) tcl({ win().ckrm.path, "select" });
        convert(pic, "", "3");
        EXPECT_TRUE(errors().empty());
        // A 3 x 3 picture at depth 3 makes 27 voxels, and only the one in the centre has
        // neighbours on all six sides, which leaves 26.
        EXPECT_EQ(readvox(vox).voxels.size(), ticked ? 26u : 27u);  // the middle voxel is enclosed
        fs::remove(vox);
    }
}

// What already lies beside the picture, the answers given, and the outcome.
TEST_F(convert_test, output_name_and_overwrite_question) {
    enum kind { file, folder, dangling_link };
    struct entry {
        std::string name;
        kind what;
    };
    // The folder's expected contents follow from present and written; asked and written together
    // give the expected boxes.
    struct row {
        std::string label;
        std::string picture;
        std::vector<entry> present;
        std::vector<std::string> answers;
        std::vector<std::string> asked;  // names asked about, in order
        std::string written;             // "" when the press must write nothing
    };
    // Each name is tried in turn until one is free or the answer is yes. In "no twice", cat.vox
    // and cat_1.vox are both refused, and cat_2.vox is free, so it is written without a question.
    // In "gap in the numbers" the search ends at cat_1.vox and never gets to the existing
    // cat_2.vox. Closing the box returns "" and must count as a cancel. A folder or a link to
    // nothing takes up a name just as a file does.
    const std::vector<row> rows = {
        {"free name", "cat.png", {}, {}, {}, "cat.vox"},
        {"last extension only", "cat.tar.png", {}, {}, {}, "cat.tar.vox"},
        {"no extension", "cat", {}, {}, {}, "cat.vox"},
        {"dot name", ".png", {}, {}, {}, ".png.vox"},
        {"yes replaces", "cat.png", {{"cat.vox", file}}, {"yes"}, {"cat.vox"}, "cat.vox"},
        {"cancel first", "cat.png", {{"cat.vox", file}}, {"cancel"}, {"cat.vox"}, ""},
        {"box closed", "cat.png", {{"cat.vox", file}}, {""}, {"cat.vox"}, ""},
        {"cancel later", "cat.png", {{"cat.vox", file}, {"cat_1.vox", file}}, {"no", "cancel"},
         {"cat.vox", "cat_1.vox"}, ""},
        {"no twice", "cat.png", {{"cat.vox", file}, {"cat_1.vox", file}}, {"no", "no"},
         {"cat.vox", "cat_1.vox"}, "cat_2.vox"},
        {"yes to a numbered name", "cat.png", {{"cat.vox", file}, {"cat_1.vox", file}}, {"no", "yes"},
         {"cat.vox", "cat_1.vox"}, "cat_1.vox"},
        {"gap in the numbers", "cat.png", {{"cat.vox", file}, {"cat_2.vox", file}}, {"no"}, {"cat.vox"},
         "cat_1.vox"},
        {"numbers from the base name", "cat_1.png", {{"cat_1.vox", file}}, {"no"}, {"cat_1.vox"},
         "cat_1_1.vox"},
        {"folder", "cat.png", {{"cat.vox", folder}}, {"no"}, {"cat.vox"}, "cat_1.vox"},
        {"link to nothing", "cat.png", {{"cat.vox", dangling_link}}, {"no"}, {"cat.vox"}, "cat_1.vox"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        // A folder for each row, so that files from one case cannot take names in the next.
        scratch d;
        testsupport::write_png(d.path(r.picture), 1, 1, {red});
        for (const entry& e : r.present) {
            if (e.what == file) write_text(d.path(e.name), "old");
            if (e.what == folder) fs::create_directory(d.path(e.name));
            // The target is never created. Output written through the link would make "nowhere"
            // appear in the folder, and the comparison of names below would catch it.
            if (e.what == dangling_link) fs::create_symlink(d.path("nowhere"), d.path(e.name));
        }
        // Taken after the set-up and before the press. As a set it holds a replaced name once, so
        // inserting cat.vox again in "yes replaces" changes nothing, and the order of the listing
        // does not matter.
        std::set<std::string> before;
        for (const auto& n : d.names()) before.insert(n);

        convert(d.path(r.picture), "", "3", r.answers);

        std::vector<std::string> expected;
        for (const auto& n : r.asked) expected.push_back("waring: overwrite? " + d.path(n));
        // The done box comes last, after every question; a cancelled press shows the questions
        // alone.
        if (!r.written.empty()) expected.push_back("convert: done " + d.path(r.written));
        EXPECT_EQ(boxes(), expected);
        EXPECT_TRUE(errors().empty());

        std::set<std::string> after_expected = before;
        if (!r.written.empty()) {
            after_expected.insert(r.written);
            // Reading the file as a model with depth 3 also proves that the text "old" was really
            // replaced.
            EXPECT_EQ(readvox(d.path(r.written)).sizey, 3u);
        }
        std::set<std::string> after;
        for (const auto& n : d.names()) after.insert(n);
        EXPECT_EQ(after, after_expected);
        for (const entry& e : r.present) {
            // The file that was meant to be replaced was checked above; the other entries must be
            // untouched.
            if (e.name == r.written) continue;
            SCOPED_TRACE(e.name);
            if (e.what == file) {
                EXPECT_EQ(read_text(d.path(e.name)), "old");
            } else if (e.what == folder) {
                EXPECT_TRUE(fs::is_directory(d.path(e.name)));
            } else {
                EXPECT_TRUE(fs::is_symlink(d.path(e.name)));
            }
        }
    }
}

// Names the program's own path rules split differently from Windows': the
// model lands beside the picture. Bare names are typed relative to the working
// folder, which is the row's folder.
TEST_F(convert_test, model_lands_beside_the_picture_whatever_its_name) {
    enum where { bare, absolute, double_slash };
    struct row {
        std::string label;
        where typed;
        std::string picture;
        bool old_model;  // <base>.vox lies there; the answer is No
        std::string written;
    };
    const std::vector<row> rows = {
        {"backslash in the name", absolute, "back\\slash.png", false, "back\\slash.vox"},
        {"backslash, numbered", absolute, "back\\slash.png", true, "back\\slash_1.vox"},
        {"leading double slash", double_slash, "cat.png", false, "cat.vox"},
        {"bare name", bare, "cat.png", false, "cat.vox"},
        {"bare name, numbered", bare, "cat.png", true, "cat_1.vox"},
        {"bare name with a colon", bare, "C:cat.png", false, "C:cat.vox"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        scratch d;
        gui_test::working_folder cwd(d.dir);
        const std::string prefix = r.typed == bare ? "" : r.typed == absolute ? d.dir + "/" : "/" + d.dir + "/";
        const std::string base = r.picture.substr(0, r.picture.rfind('.'));
        testsupport::write_png(d.path(r.picture), 1, 1, {red});
        if (r.old_model) write_text(d.path(base + ".vox"), "old");

        convert(prefix + r.picture, "", "3", {"no"});

        std::vector<std::string> expected;
        if (r.old_model) expected.push_back("waring: overwrite? " + prefix + base + ".vox");
        expected.push_back("convert: done " + prefix + r.written);
        EXPECT_EQ(boxes(), expected);
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(readvox(d.path(r.written)).sizey, 3u);
        std::vector<std::string> names = {r.picture, r.written};
        if (r.old_model) names.push_back(base + ".vox");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(d.names(), names);
        if (r.old_model) {
            EXPECT_EQ(read_text(d.path(base + ".vox")), "old");
        }
    }
}

TEST_F(convert_test, every_press_starts_at_the_plain_name) {
    const std::string pic = dir.path("cat.png");
    testsupport::write_png(pic, 1, 1, {red});
    write_text(dir.path("cat.vox"), "old");
    convert(pic, "", "3", {"no"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{"waring: overwrite? " + dir.path("cat.vox"),
                                                 "convert: done " + dir.path("cat_1.vox")}));
    // The fields keep their text from the first press. That press has created cat_1.vox, so this
    // one is asked about two names before it gets to cat_2.vox; had it gone on from the last
    // number, the first question would be missing.
    press_convert({"no", "no"});
    EXPECT_EQ(boxes(), (std::vector<std::string>{"waring: overwrite? " + dir.path("cat.vox"),
                                                 "waring: overwrite? " + dir.path("cat_1.vox"),
                                                 "convert: done " + dir.path("cat_2.vox")}));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"cat.png", "cat.vox", "cat_1.vox", "cat_2.vox"}));
}

// The path field's current text is converted, not the picture the preview
// last opened, and the window's state stays as it was.
TEST_F(convert_test, converts_the_path_field_as_it_is_now) {
    const std::string shown = dir.path("shown.png"), typed = dir.path("typed.png");
    // The two pictures differ in width, 1 against 2, so the model's sizex tells which of them was
    // converted.
    testsupport::write_png(shown, 1, 1, {red});
    testsupport::write_png(typed, 2, 1, filled(2, red));
    // Sets the remembered picture and folder directly, without opening a preview.
    win().fname1 = shown;
    win().dir1 = dir.dir;
    convert(typed, "", "3");
    EXPECT_EQ(boxes(), std::vector<std::string>{"convert: done " + dir.path("typed.vox")});
    EXPECT_EQ(readvox(dir.path("typed.vox")).sizex, 2u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"shown.png", "typed.png", "typed.vox"}));
    EXPECT_EQ(win().fname1, shown);
    EXPECT_EQ(win().dir1, dir.dir);
    EXPECT_EQ(tk::entry_text(win().txtbox1), typed);
    EXPECT_FALSE(tk::get_bool_var(ip(), win().blnhide));
}

// Engine failures end the press with an error and no "done"; an existing file
// stays as it was even after Yes.
TEST_F(convert_test, failures_write_nothing_and_show_nothing) {
    struct row {
        std::string label;
        std::string picture;  // name in the folder; "" leaves the path field empty
        std::string depth;
        bool existing;  // an old <base>.vox lies there and the answer is Yes
    };
    const std::vector<row> rows = {
        {"depth 0", "cat.png", "0", false},
        {"depth 300", "cat.png", "300", false},
        {"depth -1 after yes", "cat.png", "-1", true},
        {"picture missing", "gone.png", "3", false},
        {"not a picture", "text.png", "3", false},
        {"not a picture after yes", "text.png", "3", true},
        {"empty path field", "", "3", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.label);
        scratch d;
        // The empty path field's candidate, ".vox", lies in the working folder.
        gui_test::working_folder cwd(d.dir);
        testsupport::write_png(d.path("cat.png"), 1, 1, {red});
        write_text(d.path("text.png"), "not a png");
        std::string base = r.picture.substr(0, r.picture.find('.'));
        if (r.existing) write_text(d.path(base + ".vox"), "old");
        const std::vector<std::string> before = d.names();

        convert(r.picture.empty() ? "" : d.path(r.picture), "", r.depth, {"yes"});

        std::vector<std::string> expected;
        if (r.existing) expected.push_back("waring: overwrite? " + d.path(base + ".vox"));
        EXPECT_EQ(boxes(), expected);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_FALSE(errors()[0].empty());
        EXPECT_EQ(d.names(), before);
        if (r.existing) {
            EXPECT_EQ(read_text(d.path(base + ".vox")), "old");
        }
    }
}

}  // namespace
