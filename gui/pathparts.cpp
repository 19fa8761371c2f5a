#include "pathparts.h"

namespace gui {

namespace {

const char* separators(path_rules rules) { return rules == path_rules::windows ? "/\\" : "/"; }

bool is_separator(char c, path_rules rules) { return c == '/' || (rules == path_rules::windows && c == '\\'); }

// Length of the drive ("C:") or network share ("//server/share") at the start;
// POSIX paths have neither. A share that is cut short ("//server", "//") is a
// drive all by itself.
std::size_t drive_length(const std::string& path, path_rules rules) {
    if (rules == path_rules::posix) return 0;
    if (path.size() >= 2 && is_separator(path[0], rules) && is_separator(path[1], rules)) {
        std::size_t server_end = path.find_first_of(separators(rules), 2);
        if (server_end == std::string::npos) return path.size();
        std::size_t share_end = path.find_first_of(separators(rules), server_end + 1);
        return share_end == std::string::npos ? path.size() : share_end;
    }
    if (path.size() >= 2 && path[1] == ':') return 2;
    return 0;
}

// Index where the file name starts.
std::size_t name_start(const std::string& path, path_rules rules) {
    std::size_t drive = drive_length(path, rules);
    std::size_t last = path.find_last_of(separators(rules));
    return last == std::string::npos || last < drive ? drive : last + 1;
}

// Index of the extension's dot in path, or npos.
std::size_t extension_dot(const std::string& path, path_rules rules) {
    std::size_t start = name_start(path, rules);
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start) return std::string::npos;
    bool only_dots_before = path.find_first_not_of('.', start) >= dot;
    return only_dots_before ? std::string::npos : dot;
}

}  // namespace

std::string folder_part(const std::string& path, path_rules rules) {
    std::size_t drive = drive_length(path, rules);
    std::size_t end = name_start(path, rules);
    std::size_t trimmed = end;
    while (trimmed > drive && is_separator(path[trimmed - 1], rules)) --trimmed;
    // Only separators after the drive: that is a root, which keeps them.
    if (trimmed == drive) trimmed = end;
    return path.substr(0, trimmed);
}

std::string file_name(const std::string& path, path_rules rules) { return path.substr(name_start(path, rules)); }

std::string extension(const std::string& path, path_rules rules) {
    std::size_t dot = extension_dot(path, rules);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string file_stem(const std::string& path, path_rules rules) {
    std::size_t start = name_start(path, rules);
    std::size_t dot = extension_dot(path, rules);
    return path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

}  // namespace gui
