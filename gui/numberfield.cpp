#include "numberfield.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace gui {

namespace {

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int field_integer(const std::string& text) {
    auto refuse = [&] { return std::invalid_argument("'" + text + "' is not a whole number"); };
    std::size_t i = 0, end = text.size();
    while (i < end && is_space(text[i])) ++i;
    while (end > i && is_space(text[end - 1])) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end || !is_digit(text[i]) || !is_digit(text[end - 1])) throw refuse();
    // Summed as a magnitude that stops growing past int's range, so any
    // number of digits is clamped without overflow.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long magnitude = 0;
    for (; i < end; ++i) {
        char c = text[i];
        if (c == '_' && is_digit(text[i + 1])) continue;  // text[i - 1] is a digit here
        if (!is_digit(c)) throw refuse();
        magnitude = std::min(limit, magnitude * 10 + (c - '0'));
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

}  // namespace gui
