/*
 * Carries calls both ways between C++ and one Tcl interpreter. Outgoing words become counted
 * objects, run as one command at global level, and come back as a string or a thrown tk::error.
 * Incoming calls reach a stored C++ function through run_command, which turns exceptions back into
 * Tcl errors. Both directions share the interpreter's single result slot, so an error has to be
 * read before the next command overwrites it.
 */
#include "tcltk.h"

#include <tk.h>

#include "picture.h"
#include "plinthcast.h"

namespace tk {

// Copies both texts at once, so the exception stays valid when later commands replace the result.
// Without an errorInfo variable the message doubles as the trace.
error current_error(Tcl_Interp* ip) {
    std::string message = Tcl_GetStringResult(ip);
    const char* info = Tcl_GetVar(ip, "errorInfo", TCL_GLOBAL_ONLY);
    return error(message, info ? info : message);
}

namespace {

// The objv array only borrows pointers; `words` holds the references that keep the objects alive
// while Tcl runs the command.
std::string eval_objv(Tcl_Interp* ip, const std::vector<obj>& words) {
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    for (const obj& w : words) objv.push_back(w.get());
    if (Tcl_EvalObjv(ip, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
        throw current_error(ip);
    return Tcl_GetStringResult(ip);
}

int run_command(ClientData data, Tcl_Interp* ip, int objc, Tcl_Obj* const objv[]) {
    const command& fn = *static_cast<const command*>(data);
    try {
        std::vector<std::string> args;
        // objv[0] is the command's own name, so the handler gets one word fewer than objc.
        args.reserve(objc > 0 ? objc - 1 : 0);
        for (int i = 1; i < objc; ++i) {
            int len = 0;
            const char* s = Tcl_GetStringFromObj(objv[i], &len);
            args.emplace_back(s, static_cast<std::size_t>(len));
        }
        std::string result = fn(args);
        Tcl_SetObjResult(ip, Tcl_NewStringObj(result.data(), static_cast<int>(result.size())));
        return TCL_OK;
    } catch (const plinthcast::oversize&) {
        // The engine's size refusal ends the program, silently, with status 1.
        Tcl_Exit(1);
    } catch (const tk::error& e) {
        // Keep the inner Tcl trace: it says where the failing command ran.
        Tcl_SetObjResult(ip, Tcl_NewStringObj(e.what(), -1));
        // The result has to be set first: Tcl starts a new trace from the current result and then
        // appends this text.
        Tcl_AddErrorInfo(ip, ("\n    (inner Tcl error)\n" + e.trace).c_str());
    } catch (const std::exception& e) {
        Tcl_SetObjResult(ip, Tcl_NewStringObj(e.what(), -1));
    } catch (...) {
        Tcl_SetObjResult(ip, Tcl_NewStringObj("unknown C++ exception in a command", -1));
    }
    // Success has already returned above and Tcl_Exit does not come back, so only the caught
    // errors arrive here.
    return TCL_ERROR;
}

// Tcl calls this when the command is deleted or replaced, or its interpreter goes away; it frees
// the copy allocated by create_command.
void delete_command(ClientData data) { delete static_cast<command*>(data); }

}  // namespace

void report_background(Tcl_Interp* ip, const std::exception& e, const std::string& context) {
    Tcl_ResetResult(ip);  // drops the trace of an inner failure; it is added once below
    Tcl_SetObjResult(ip, Tcl_NewStringObj(e.what(), -1));
    if (auto* tcl_error = dynamic_cast<const error*>(&e))
        Tcl_AddErrorInfo(ip, ("\n    (inner Tcl error)\n" + tcl_error->trace).c_str());
    Tcl_AddErrorInfo(ip, ("\n    (" + context + ")").c_str());
    // Tcl saves the result and trace here and runs the handler later from the event loop, so
    // clearing the result afterwards loses nothing.
    Tcl_BackgroundException(ip, TCL_ERROR);
    Tcl_ResetResult(ip);
}

// The length is passed along because a string_view need not end in a zero byte. The delegated
// constructor takes the first reference.
obj::obj(std::string_view text) : obj(Tcl_NewStringObj(text.data(), static_cast<int>(text.size()))) {}

std::string obj::str() const {
    if (!o_) return {};
    int len = 0;
    const char* s = Tcl_GetStringFromObj(o_, &len);
    return std::string(s, static_cast<std::size_t>(len));
}

interp::interp() : ip_(Tcl_CreateInterp()) {}

interp::~interp() { Tcl_DeleteInterp(ip_); }

std::string eval(Tcl_Interp* ip, const std::vector<std::string>& words) {
    std::vector<obj> objs;
    objs.reserve(words.size());
    for (const std::string& w : words) objs.emplace_back(std::string_view(w));
    return eval_objv(ip, objs);
}

std::string eval(Tcl_Interp* ip, std::initializer_list<std::string_view> words) {
    std::vector<obj> objs;
    objs.reserve(words.size());
    for (std::string_view w : words) objs.emplace_back(w);
    return eval_objv(ip, objs);
}

std::string eval_script(Tcl_Interp* ip, const std::string& script) {
    if (Tcl_EvalEx(ip, script.data(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL) != TCL_OK)
        throw current_error(ip);
    return Tcl_GetStringResult(ip);
}

void set_var(Tcl_Interp* ip, const std::string& name, const std::string& value) {
    // Holding a reference of our own frees the value even if the assignment fails.
    obj v{std::string_view(value)};
    if (!Tcl_SetVar2Ex(ip, name.c_str(), nullptr, v.get(), TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
        throw current_error(ip);
}

std::string get_var(Tcl_Interp* ip, const std::string& name) {
    Tcl_Obj* v = Tcl_GetVar2Ex(ip, name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (!v) throw current_error(ip);
    return obj(v).str();
}

bool get_bool_var(Tcl_Interp* ip, const std::string& name) {
    Tcl_Obj* v = Tcl_GetVar2Ex(ip, name.c_str(), nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
    if (!v) throw current_error(ip);
    obj keep(v);
    int b = 0;
    // Accepts Tcl's boolean spellings, so "yes" and "1" both give true; any other text leaves a
    // message in the result and is thrown.
    if (Tcl_GetBooleanFromObj(ip, keep.get(), &b) != TCL_OK) throw current_error(ip);
    return b != 0;
}

std::string widget::call(std::initializer_list<std::string_view> words) const {
    std::vector<obj> objs;
    objs.reserve(words.size() + 1);
    // The path is the command name: for ".txtbox1", call({"get"}) runs `.txtbox1 get`.
    objs.emplace_back(std::string_view(path));
    for (std::string_view w : words) objs.emplace_back(w);
    return eval_objv(ip, objs);
}

std::string entry_text(const widget& entry) { return entry.call({"get"}); }

void create_command(Tcl_Interp* ip, const std::string& name, command fn) {
    Tcl_CreateObjCommand(ip, name.c_str(), run_command, new command(std::move(fn)), delete_command);
}

photo& photo::operator=(photo&& other) noexcept {
    // On self-assignment, release() would delete the very image being kept.
    if (this != &other) {
        release();
        ip_ = other.ip_;
        name_ = std::move(other.name_);
        other.ip_ = nullptr;
    }
    return *this;
}

void photo::release() noexcept {
    if (!ip_ || Tcl_InterpDeleted(ip_)) return;
    // Once the main window is gone the image went with it; nothing is left to free.
    if (Tk_MainWindow(ip_) == nullptr) {
        // Tk_MainWindow leaves an error message behind when it finds no window.
        Tcl_ResetResult(ip_);
        return;
    }
    obj words[] = {obj(std::string_view("image")), obj(std::string_view("delete")), obj(std::string_view(name_))};
    Tcl_Obj* objv[] = {words[0].get(), words[1].get(), words[2].get()};
    // Called directly because eval() throws on failure and this runs in the destructor; a failed
    // delete is ignored and its message cleared.
    Tcl_EvalObjv(ip_, 3, objv, TCL_EVAL_GLOBAL);
    Tcl_ResetResult(ip_);
    ip_ = nullptr;
}

photo make_photo(Tcl_Interp* ip, const picture::image& img) {
    // From here `p` owns the image, so a throw further down deletes it again.
    photo p(ip, eval(ip, {"image", "create", "photo"}));
    Tk_PhotoHandle handle = Tk_FindPhoto(ip, p.name().c_str());
    if (!handle) throw tk::error("photo image " + p.name() + " vanished", "");
    if (img.width == 0 || img.height == 0) return p;
    Tk_PhotoImageBlock block{};
    block.pixelPtr = const_cast<unsigned char*>(img.rgba.data());
    block.width = static_cast<int>(img.width);
    block.height = static_cast<int>(img.height);
    // Rows follow each other without padding: a width of 32 gives a pitch of 128 bytes.
    block.pitch = static_cast<int>(img.width * 4);
    block.pixelSize = 4;
    // offset[3] must name the alpha byte, or Tk drops the alpha.
    block.offset[0] = 0;
    block.offset[1] = 1;
    block.offset[2] = 2;
    block.offset[3] = 3;
    // COMPOSITE_SET overwrites pixels instead of blending them. Tk copies the block, so `img` need
    // not outlive the call.
    if (Tk_PhotoPutBlock(ip, handle, &block, 0, 0, block.width, block.height, TK_PHOTO_COMPOSITE_SET) != TCL_OK)
        throw current_error(ip);
    return p;
}

}  // namespace tk
