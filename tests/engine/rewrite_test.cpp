// What stands at a model's path once it is written, and who may write it: all as
// for opening the path for writing and writing the bytes, except that a failed or
// killed write leaves an existing model as it was and nothing new behind.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "replacefile.h"
#include "voxread.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// 14 bytes, so it fits on the small disk, and it differs from `newer` from the first byte on, so a
// partly overwritten model matches neither.
const std::string older = "an older model";

// 40 000 bytes: more than the small disk below holds, less than a pipe holds.
const std::vector<std::uint8_t> newer = [] {
    std::vector<std::uint8_t> b(40000);
    // The pattern repeats every 251 bytes, which does not divide the 20000-byte halves the child
    // hands over. The second half starts with 20000 * 7 % 251 = 193 and the first with 0, so
    // halves that are swapped or written twice do not compare equal.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 % 251);
    return b;
}();

// Ids that no account of this machine needs to have.
constexpr uid_t nobody = 65534;    // the writer, when it is not root
constexpr uid_t someone = 1234;    // the owner of another user's model
constexpr gid_t teamgroup = 4321;  // a group of that owner, shared with the writer

// Turns the bytes into a string, so that a failed comparison with `older` prints readable text.
std::string textof(const std::string& path) {
    const std::vector<std::uint8_t> b = readbytes(path);
    return {b.begin(), b.end()};
}

// Compares the length too, so the tail of a longer old model left behind counts as a mismatch.
bool holdsnewer(const std::string& path) { return readbytes(path) == newer; }

// The stream is a temporary, so it is closed and its bytes are in the file before the owner
// changes. Setting the mode by chmod keeps the umask out of it. Giving files away needs root. A
// failed ASSERT leaves only this helper; the calling row goes on.
void writeold(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
    std::ofstream(path) << older;
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Uses lstat, so a symlink is described itself and not its target. If that fails, the test is
// marked failed and a zeroed struct comes back.
struct stat statof(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Everything below `dir`, as paths relative to it, sorted.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> out;
    // Dot files are listed as well, so a temporary file left behind shows up under any name.
    // Symlinks are listed but not followed into folders.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out.push_back(e.path().lexically_relative(dir).string());
    // Directory order is unspecified; without sorting, two equal listings could compare unequal.
    std::sort(out.begin(), out.end());
    return out;
}

// Pages of `path` not yet on disk, by the kernel's page cache count (cachestat);
// -1 where the kernel cannot tell.
long long unflushed(const std::string& path) {
    // Laid out as the kernel reads it. Offset 0 with length 0 asks about the whole file.
    struct range {
        std::uint64_t off, len;
    } all{0, 0};
    struct counts {
        // The kernel fills these five counters by position, so their order and width must stay.
        std::uint64_t cache, dirty, writeback, evicted, recently_evicted;
    } c{};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Called by number, so that no libc wrapper is needed. A file that cannot be opened takes the
    // same -1 path as a kernel without the call.
    const long r = fd < 0 ? -1 : ::syscall(451 /* cachestat */, fd, &all, &c, 0);
    if (fd >= 0) ::close(fd);
    // Pages under writeback are still on their way to the disk, so they count as unflushed
    // together with the dirty ones.
    return r == 0 ? static_cast<long long>(c.dirty + c.writeback) : -1;
}

// What a row's `make` hands back once the folder is prepared: where to write, and what to check
// beyond the contents and the list of entries. `check` runs in the parent, as root, after the
// writer has ended.
struct scene {
    std::string voxpath;
    // The default does nothing instead of being empty, because the loop calls it for each row that
    // is written and calling an empty std::function throws.
    std::function<void()> check = [] {};
    std::string skip{};  // why the row cannot be set up here
};

// `unread` is for the FIFO and the device, whose path is not read back as a file: opening a FIFO
// for reading with no writer would block the test.
enum class holds { newer, older, nothing, unread };

// The defaults describe a write by root that succeeds and adds no entry, so a row names only what
// differs. Designated initialisers must follow the order of declaration, so a new field has to go
// where the rows below can still name theirs in order.
struct row {
    const char* name;
    std::function<scene(const std::string& dir)> make;  // dir: root's, mode 0755
    std::string reason{};        // the system's error; "" when the write succeeds
    holds after = holds::newer;  // what reading `voxpath` gives afterwards
    std::string creates{};       // the entry the write adds below dir
    // Used as the group id too when it is not 0.
    uid_t writer = 0;            // root, or a normal user with `groups`
    std::vector<gid_t> groups{};
    bool killed = false;     // the writer dies by SIGKILL half way through the bytes
    bool smalldisk = false;  // dir is a 16 kB file system of its own
    bool noproc = false;     // the writer sees no /proc
};

// Sent through the pipe like any other message. The test compares against it to skip the row
// instead of failing it, so it must not look like an error from the write itself.
const std::string noprocfail = "cannot hide /proc";

// Puts an empty file system over /proc for this process alone.
bool hideproc() {
    // The order matters: first a mount namespace of its own, then every mount in it made private,
    // and only then the tmpfs. Without the private step the mount over /proc could spread back to
    // the parent's namespace. The first failure stops the chain.
    return ::unshare(CLONE_NEWNS) == 0 &&
           ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

// Writes `newer` to `voxpath` in a child process that is the row's writer, handing
// it on in two halves; what replacefile threw ("" if nothing), or "killed".
std::string writeinchild(const row& r, const std::string& voxpath) {
    int out[2];
    if (::pipe(out) != 0) return "no pipe";
    // A process of its own, because giving up root cannot be undone and the SIGKILL must not hit
    // the test runner.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string msg;
        // Mounting needs root, so /proc is hidden before the user changes. In the switch below the
        // groups go first, then the group id, then the user id, since after setuid the process may
        // no longer change the others. setgroups runs for an empty list too, which drops the
        // groups inherited from root.
        if (r.noproc && !hideproc()) {
            msg = noprocfail;
        } else if (r.writer != 0 && (::setgroups(r.groups.size(), r.groups.data()) != 0 ||
                              ::setgid(r.writer) != 0 || ::setuid(r.writer) != 0)) {
            msg = "cannot become the writer";
        } else {
            try {
                plinthcast::replacefile(voxpath, newer.size(),
                                        [&](const plinthcast::byteswriter& to) {
                                            const std::span<const std::uint8_t> all(newer);
                                            to(all.first(all.size() / 2));
                                            // SIGKILL cannot be caught, so no destructor or
                                            // handler of the writer gets to clean up: what is on
                                            // disk after 20000 of the 40000 bytes were handed over
                                            // is what the test sees.
                                            if (r.killed) ::kill(::getpid(), SIGKILL);
                                            to(all.subspan(all.size() / 2));
                                        });
            } catch (const std::exception& e) {
                // An exception becomes text here, since it cannot cross to the parent process. The
                // child then leaves by _exit, so that it does not run the parent's remaining tests
                // or exit handlers.
                msg = e.what();
            }
        }
        (void)!::write(out[1], msg.data(), msg.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string msg;
    char buf[512];
    // Ends when the last write end of the pipe closes, which is why the parent has closed its own
    // copy first. A killed child closes its end as well. Reading comes before waitpid, so a child
    // with a long message could not block on a full pipe.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) msg.append(buf, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A killed child sends no message, so the word comes from its wait status.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? "killed" : msg;
}

TEST(Writing, WhatStandsAtThePathAfterwards) {
    if (::geteuid() != 0) GTEST_SKIP() << "the rows set other owners and switch users: root only";
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t umask = ::umask(0);
    ::umask(umask);

    const row rows[] = {
        {.name = "a new model where none stood",
         .make =
             [&](const std::string& d) {
                 // Captures by value: the check runs after `make` has returned and keeps its own
                 // copy of the folder name.
                 return scene{d + "/p.vox", [=] {
                                  const struct stat st = statof(d + "/p.vox");
                                  // What open gives a file created with 0666: under a umask of 022
                                  // the mode is 0644.
                                  EXPECT_EQ(st.st_mode & 07777, 0666 & ~umask);
                                  EXPECT_EQ(st.st_uid, 0u);
                              }};
             },
         .creates = "p.vox"},
        {.name = "a model the writer has write-protected",
         .make =
             [](const std::string& d) {
                 // The folder is open to the writer, who could therefore rename a new file over
                 // the model. The write must still be refused, because the model's own mode 0444
                 // forbids opening it for writing.
                 fs::permissions(d, fs::perms::all);
                 writeold(d + "/p.vox", nobody, nobody, 0444);
                 return scene{d + "/p.vox"};
             },
         .reason = "Permission denied",
         .after = holds::older,
         .writer = nobody},
        {.name = "a write-protected model, written by root",
         .make =
             [](const std::string& d) {
                 // Root may write despite the mode, and the mode must come through unchanged.
                 writeold(d + "/p.vox", 0, 0, 0444);
                 return scene{d + "/p.vox",
                              [=] { EXPECT_EQ(statof(d + "/p.vox").st_mode & 07777, 0444u); }};
             }},
        {.name = "a writable model in a folder the writer may not write",
         .make =
             [](const std::string& d) {
                 // The folder is root's with mode 0755, so the writer can create nothing beside
                 // the model. The write has to succeed all the same, as the model itself is the
                 // writer's and writable.
                 writeold(d + "/p.vox", nobody, nobody, 0644);
                 return scene{d + "/p.vox"};
             },
         .writer = nobody},
        {.name = "a new model in a folder the writer may not write",
         .make = [](const std::string& d) { return scene{d + "/p.vox"}; },
         .reason = "Permission denied",
         .after = holds::nothing,
         .writer = nobody},
        {.name = "a new model by a normal user who sees no /proc",
         .make =
             [](const std::string& d) {
                 // Opened to all, so that the missing /proc is the only obstacle left.
                 fs::permissions(d, fs::perms::all);
                 return scene{d + "/p.vox"};
             },
         .creates = "p.vox",
         .writer = nobody,
         .noproc = true},
        {.name = "a model with a second hard link",
         .make =
             [](const std::string& d) {
                 // With the tail added below, the old model is 14 + 100000 bytes against 40000 new
                 // ones.
                 writeold(d + "/p.vox", 0, 0, 0644);
                 // Longer than the new model, so that its tail must go.
                 std::ofstream(d + "/p.vox", std::ios::app) << std::string(100000, 'x');
                 fs::create_hard_link(d + "/p.vox", d + "/other.vox");
                 return scene{d + "/p.vox", [=] {
                                  // Both names must still lead to one file. Renaming a new file
                                  // over p.vox would leave the old bytes under other.vox and a
                                  // link count of 1.
                                  EXPECT_TRUE(holdsnewer(d + "/other.vox"));
                                  EXPECT_EQ(statof(d + "/p.vox").st_nlink, 2u);
                              }};
             }},
        {.name = "a FIFO",
         .make =
             [](const std::string& d) {
                 const std::string p = d + "/p.vox";
                 EXPECT_EQ(::mkfifo(p.c_str(), 0644), 0);
                 // A reader waiting before the write starts; the pipe holds all of it.
                 const auto reader =
                     std::make_shared<int>(::open(p.c_str(), O_RDONLY | O_NONBLOCK));
                 return scene{p, [=] {
                                  // Room for one byte more than expected, so that a surplus byte
                                  // shows up as a mismatch instead of staying unread in the pipe.
                                  std::vector<std::uint8_t> got(newer.size() + 1);
                                  const ssize_t n = ::read(*reader, got.data(), got.size());
                                  ::close(*reader);
                                  // A failed read returns -1, which is taken as no bytes here; the
                                  // message below still prints the -1.
                                  got.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
                                  EXPECT_TRUE(got == newer) << n << " bytes came through";
                                  // The FIFO must not have been replaced by a regular file.
                                  EXPECT_TRUE(S_ISFIFO(statof(p).st_mode));
                              }};
             },
         .after = holds::unread},
        {.name = "a character device",
         .make =
             [](const std::string& d) {
                 const std::string p = d + "/p.vox";
                 // Even root may be refused this, for instance in a container, so a failure skips
                 // the row.
                 if (::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
                     return scene{p, [] {}, "cannot make a device node here"};
                 return scene{p, [=] {
                                  const struct stat st = statof(p);
                                  // Type and device number together show that the node was written
                                  // through and not replaced.
                                  EXPECT_TRUE(S_ISCHR(st.st_mode));
                                  EXPECT_EQ(st.st_rdev, ::makedev(1, 3));
                              }};
             },
         .after = holds::unread},
        {.name = "a symlink to a missing file",
         .make =
             [](const std::string& d) {
                 fs::create_directory(d + "/links");
                 fs::create_directory(d + "/models");
                 // The target is relative to the folder of the link: from links/ it leads to
                 // models/m.vox below `d`. Resolved from another folder it would miss.
                 fs::create_symlink("../models/m.vox", d + "/links/p.vox");
                 return scene{d + "/links/p.vox", [=] {
                                  std::error_code notlink;
                                  // The link must survive with its text unchanged. If a regular
                                  // file took its place, read_symlink sets the error code and
                                  // returns an empty path, so the comparison fails without
                                  // throwing.
                                  EXPECT_EQ(fs::read_symlink(d + "/links/p.vox", notlink),
                                            "../models/m.vox");
                              }};
             },
         .creates = "models/m.vox"},
        {.name = "another user's model, written by root",
         .make =
             [](const std::string& d) {
                 // Root is the writer, so a new file would belong to root. Owner, group and mode
                 // must all stay those of the old model.
                 writeold(d + "/p.vox", someone, teamgroup, 0640);
                 return scene{d + "/p.vox", [=] {
                                  const struct stat st = statof(d + "/p.vox");
                                  EXPECT_EQ(st.st_uid, someone);
                                  EXPECT_EQ(st.st_gid, teamgroup);
                                  EXPECT_EQ(st.st_mode & 07777, 0640u);
                              }};
             }},
        {.name = "another user's model in a group the writer shares",
         .make =
             [](const std::string& d) {
                 fs::permissions(d, fs::perms::all);
                 // The writer gets in by the group bits alone. Being neither root nor the owner,
                 // it could not give a new file to `someone`, so the unchanged owner checked below
                 // rules out a plain replacement.
                 writeold(d + "/p.vox", someone, teamgroup, 0660);
                 return scene{d + "/p.vox", [=] {
                                  const struct stat st = statof(d + "/p.vox");
                                  EXPECT_EQ(st.st_uid, someone);
                                  EXPECT_EQ(st.st_gid, teamgroup);
                                  EXPECT_EQ(st.st_mode & 07777, 0660u);
                              }};
             },
         .writer = nobody,
         .groups = {teamgroup}},
        {.name = "a model with an extended attribute",
         .make =
             [](const std::string& d) {
                 const std::string p = d + "/p.vox";
                 writeold(p, 0, 0, 0644);
                 // The value is stored as 4 bytes without a terminating zero; the check reads it
                 // into a zeroed buffer, so it can be compared as a string.
                 if (::setxattr(p.c_str(), "user.note", "kept", 4, 0) != 0)
                     return scene{p, [] {}, "this file system keeps no user attributes"};
                 return scene{p, [=] {
                                  char note[8] = {};
                                  EXPECT_EQ(::getxattr(p.c_str(), "user.note", note, sizeof note),
                                            4);
                                  EXPECT_STREQ(note, "kept");
                              }};
             }},
        {.name = "an existing model being replaced is flushed to disk",
         .make =
             [](const std::string& d) {
                 const std::string p = d + "/p.vox", plain = d + "/plain.vox";
                 writeold(p, 0, 0, 0644);
                 // The count must see a plain write's pages as unflushed, and none once flushed.
                 // On ext4 a rename over a file starts writing it out anyway, so only a
                 // file system without that habit (XFS, ext4 with noauto_da_alloc) tells
                 // a missing flush here.
                 std::ofstream(plain, std::ios::binary)
                     .write(reinterpret_cast<const char*>(newer.data()), newer.size());
                 // Taken before the fsync below. It must be above 0, or a later count of 0 would
                 // prove nothing.
                 const long long before = unflushed(plain);
                 const int fd = ::open(plain.c_str(), O_WRONLY);
                 ::fsync(fd);
                 ::close(fd);
                 // Also catches the -1 of a kernel that cannot tell. plain.vox stays in the
                 // folder, but it was there before the write and so is part of the expected
                 // entries.
                 if (before <= 0 || unflushed(plain) != 0)
                     return scene{p, [] {}, "the page cache cannot tell a flushed file here"};
                 return scene{p, [=] { EXPECT_EQ(unflushed(p), 0); }};
             }},
        {.name = "a write killed half way through an existing model",
         .make =
             [](const std::string& d) {
                 // The old model must survive whole, and the listing must show no half-written
                 // file beside it.
                 writeold(d + "/p.vox", 0, 0, 0644);
                 return scene{d + "/p.vox"};
             },
         .reason = "killed",
         .after = holds::older,
         .killed = true},
        {.name = "a write killed half way through a new model",
         .make = [](const std::string& d) { return scene{d + "/p.vox"}; },
         .reason = "killed",
         .after = holds::nothing,
         .killed = true},
        {.name = "a model on a full disk",
         .make =
             [](const std::string& d) {
                 // The disk holds 16384 bytes, less than even the first half of the new model, yet
                 // the old one must still be readable afterwards.
                 writeold(d + "/p.vox", 0, 0, 0644);
                 return scene{d + "/p.vox"};
             },
         .reason = "No space left on device",
         .after = holds::older,
         .smalldisk = true},
        {.name = "a hard-linked model on a full disk",
         .make =
             [](const std::string& d) {
                 writeold(d + "/p.vox", 0, 0, 0644);
                 // A linked model has to keep its link when the write succeeds, as an earlier row
                 // asks, and here it must also keep its old text under both names when the space
                 // runs out.
                 fs::create_hard_link(d + "/p.vox", d + "/other.vox");
                 return scene{d + "/p.vox", [=] { EXPECT_EQ(textof(d + "/other.vox"), older); }};
             },
         .reason = "No space left on device",
         .after = holds::older,
         .smalldisk = true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        scratch s;
        // mkdtemp creates the folder with mode 0700, which would keep the other users out
        // altogether. 0755 lets them in without letting them create anything.
        fs::permissions(s.dir, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        std::string dir = s.dir;
        // Declared after `s` and so destroyed before it: the file system is unmounted before the
        // scratch folder around it is removed.
        std::unique_ptr<smallfs> small;
        if (r.smalldisk) {
            small = std::make_unique<smallfs>(s.path("small"), "size=16k");
            if (!small->mounted) {
                // Printed instead of GTEST_SKIP, which would return from the test and drop the
                // rows that follow.
                std::printf("  row skipped, cannot mount a tmpfs here: %s\n", r.name);
                continue;
            }
            dir = small->dir;
        }
        const scene sc = r.make(dir);
        if (!sc.skip.empty()) {
            std::printf("  row skipped, %s: %s\n", sc.skip.c_str(), r.name);
            continue;
        }
        // Listed after `make` and before the write, so the row's own files are expected and
        // anything else new is an error.
        std::vector<std::string> want = entries(dir);
        if (!r.creates.empty()) want.push_back(r.creates);
        // The added entry was put at the end, while entries() returns a sorted list to compare
        // with.
        std::sort(want.begin(), want.end());

        const std::string msg = writeinchild(r, sc.voxpath);
        if (msg == noprocfail) {
            std::printf("  row skipped, cannot mount over /proc here: %s\n", r.name);
            continue;
        }
        // Success and death by signal are compared as they are; a system error must come with the
        // path, as in "cannot write '/tmp/x/p.vox': Permission denied".
        if (r.reason.empty() || r.reason == "killed")
            EXPECT_EQ(msg, r.reason);
        else
            EXPECT_EQ(msg, "cannot write '" + sc.voxpath + "': " + r.reason);
        switch (r.after) {
            case holds::newer:
                EXPECT_TRUE(holdsnewer(sc.voxpath));
                break;
            case holds::older:
                EXPECT_EQ(textof(sc.voxpath), older);
                break;
            case holds::nothing:
                // symlink_status does not follow links, so even a dangling symlink at the path
                // would count as something left behind.
                EXPECT_FALSE(fs::exists(fs::symlink_status(sc.voxpath)));
                break;
            case holds::unread:
                break;
        }
        sc.check();
        // Fails for a leftover temporary file as well as for an entry that has disappeared.
        EXPECT_EQ(entries(dir), want);
    }
}

}  // namespace
