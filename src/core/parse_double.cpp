#include "core/parse_double.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace cw {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// What strtod can read as part of a number (digits, point, exponent, sign, inf, nan(chars)):
// the copy it reads stops at the first other character.
bool may_be_in_number(char c) {
    const char l = lower(c);
    return is_digit(c) || (l >= 'a' && l <= 'z') || c == '.' || c == '+' || c == '-' || c == '(' || c == ')' ||
           c == '_';
}

locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

} // namespace

std::from_chars_result parse_double_with_strtod(std::string_view text, double& value) {
    const char* const first = text.data();
    const char* const last = first + text.size();
    const char* p = first;
    if (p != last && *p == '-') ++p;
    // strtod also takes leading whitespace and '+'; from_chars wants the number itself.
    if (p == last) return {first, std::errc::invalid_argument};
    const char c = lower(*p);
    if (!is_digit(c) && c != '.' && c != 'i' && c != 'n') return {first, std::errc::invalid_argument};
    // strtod reads "0x.." as hexadecimal; from_chars reads the 0 and stops at the 'x'.
    if (*p == '0' && p + 1 != last && lower(p[1]) == 'x') {
        value = p == first ? 0.0 : -0.0;
        return {p + 1, std::errc()};
    }

    const char* stop = p;
    while (stop != last && may_be_in_number(*stop)) ++stop;
    const std::size_t length = static_cast<std::size_t>(stop - first);
    char small[64];
    std::string large;
    char* copy = small;
    if (length < sizeof small) {
        std::memcpy(small, first, length);
        small[length] = '\0';
    } else {
        large.assign(first, length);
        copy = large.data();
    }

    errno = 0;
    char* end = copy;
    const double d = strtod_l(copy, &end, c_locale());
    const bool range_error = errno == ERANGE;
    if (end == copy) return {first, std::errc::invalid_argument};
    const char* const ptr = first + (end - copy);
    // strtod flags subnormal results too; from_chars only those beyond a double or read as 0.
    if (range_error && (std::isinf(d) || d == 0)) return {ptr, std::errc::result_out_of_range};
    value = d;
    return {ptr, std::errc()};
}

std::from_chars_result parse_double(std::string_view text, double& value) {
#if defined(__cpp_lib_to_chars)
    return std::from_chars(text.data(), text.data() + text.size(), value);
#else
    return parse_double_with_strtod(text, value);
#endif
}

} // namespace cw
