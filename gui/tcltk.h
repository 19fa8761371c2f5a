// A thin typed layer over the Tcl/Tk C API: owned references, commands built as
// lists (never as script text), C++ handlers as Tcl commands, photo images.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tcl.h>

namespace picture {
struct image;
}

namespace tk {

// A failed Tcl evaluation: what() is the interpreter's result, trace its errorInfo.
struct error : std::runtime_error {
    error(const std::string& message, std::string trace_text)
        : std::runtime_error(message), trace(std::move(trace_text)) {}
    std::string trace;
};

// The interpreter's current result and errorInfo, after a failed call.
error current_error(Tcl_Interp* ip);

// One counted reference to a Tcl_Obj.
class obj {
public:
    obj() = default;
    explicit obj(Tcl_Obj* o) : o_(o) {
        if (o_) Tcl_IncrRefCount(o_);
    }
    explicit obj(std::string_view text);
    obj(const obj& other) : obj(other.o_) {}
    obj(obj&& other) noexcept : o_(other.o_) { other.o_ = nullptr; }
    obj& operator=(obj other) noexcept {
        std::swap(o_, other.o_);
        return *this;
    }
    ~obj() {
        if (o_) Tcl_DecrRefCount(o_);
    }
    Tcl_Obj* get() const { return o_; }
    std::string str() const;

private:
    Tcl_Obj* o_ = nullptr;
};

// The interpreter, deleted with its owner.
class interp {
public:
    interp();
    interp(const interp&) = delete;
    interp& operator=(const interp&) = delete;
    ~interp();
    Tcl_Interp* get() const { return ip_; }

private:
    Tcl_Interp* ip_;
};

// Runs one command whose words are `words` (each word passed as it is: no
// substitution, no quoting needed) at global level; returns its result.
// Throws tk::error.
std::string eval(Tcl_Interp* ip, const std::vector<std::string>& words);
std::string eval(Tcl_Interp* ip, std::initializer_list<std::string_view> words);

// Runs a script of the program's own. Never pass text that came from outside
// (paths, field texts): build a command with eval() instead. Throws tk::error.
std::string eval_script(Tcl_Interp* ip, const std::string& script);

// Global variables.
void set_var(Tcl_Interp* ip, const std::string& name, const std::string& value);
std::string get_var(Tcl_Interp* ip, const std::string& name);
bool get_bool_var(Tcl_Interp* ip, const std::string& name);

// A widget by its path name, e.g. ".txtbox1".
struct widget {
    Tcl_Interp* ip = nullptr;
    std::string path;

    // Runs the widget command: path word1 word2 ...
    std::string call(std::initializer_list<std::string_view> words) const;
};

// An entry widget's whole text.
std::string entry_text(const widget& entry);

// A C++ handler behind a Tcl command: gets the words after the command name,
// returns the command's result.
using command = std::function<std::string(const std::vector<std::string>& args)>;

// Registers `fn` as the Tcl command `name` (replacing one of that name). Every
// exception is caught here, at the boundary: it becomes a Tcl error (so a
// binding's error reaches bgerror), except plinthcast::oversize, which ends the
// process with exit status 1 and no message.
void create_command(Tcl_Interp* ip, const std::string& name, command fn);

// Hands `e` to the interpreter's background error handler (the standard error
// stream), adding `context` to its trace, and leaves the result empty.
void report_background(Tcl_Interp* ip, const std::exception& e, const std::string& context);

// A photo image, deleted with its owner.
class photo {
public:
    photo() = default;
    photo(Tcl_Interp* ip, std::string name) : ip_(ip), name_(std::move(name)) {}
    photo(const photo&) = delete;
    photo& operator=(const photo&) = delete;
    photo(photo&& other) noexcept : ip_(other.ip_), name_(std::move(other.name_)) { other.ip_ = nullptr; }
    photo& operator=(photo&& other) noexcept;
    ~photo() { release(); }
    const std::string& name() const { return name_; }

private:
    void release() noexcept;
    Tcl_Interp* ip_ = nullptr;
    std::string name_;
};

// A new photo image holding `img`'s pixels, alpha included. Throws tk::error.
photo make_photo(Tcl_Interp* ip, const picture::image& img);

}  // namespace tk
