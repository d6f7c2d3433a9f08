// Reading numbers: the strtod_l path (the web build's) reads exactly what std::from_chars reads,
// stops where it stops and refuses what it refuses.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "core/parse_double.h"

namespace cw {
namespace {

#if defined(__cpp_lib_to_chars)
TEST(ParseDouble, TheStrtodPathReadsAsFromCharsDoes) {
    const std::string long_digits = "0." + std::string(300, '0') + "1234e300";
    const std::string long_number = std::string(400, '9') + ".5";
    const std::string cases[] = {
        "0", "-0", "1", "-1.5", "12.5e3", ".5", "-.5", "5.", "1e5", "1E-5", "1e+5", "00012", "1.5e3x", "1,5",
        "7 ", "3.14159265358979323846264338327950288", "1.7976931348623157e308", "2.2250738585072014e-308",
        "4e-320",                                        // subnormal: read
        "1e400", "-1e400", "1e-400", "-1e-400",           // beyond a double or read as 0: out of range
        "1.7976931348623159e308",                        // rounds past the largest double
        "", "-", "+1", "+", " 1", "\t1", "-+1", "- 1", "e5", ".", "-.", ".e5", "1e", "1e+", "1e-x", "x1",
        "0x10", "-0x1p3", "0X1", "0x", "0xg",            // no hexadecimal: the 0 only
        "inf", "-inf", "INF", "Infinity", "-INFINITY", "infin", "infinityx", "in", "i",
        "nan", "-nan", "NaN", "nan(123)", "nan(abc_1)x", "nan(", "nan(1", "nan()", "nan(a-b)", "na", "n",
        long_digits, long_number, "1" + std::string(70, '0'), "1." + std::string(70, '5') + "e-2 tail"};

    for (const std::string& text : cases) {
        SCOPED_TRACE("'" + text + "'");
        double expected = 42.0, got = 42.0;
        const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
        const auto have = parse_double_with_strtod(text, got);
        EXPECT_EQ(have.ec, want.ec);
        EXPECT_EQ(have.ptr - text.data(), want.ptr - text.data());
        if (want.ec != std::errc()) continue; // the value is left as it was
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got));
            EXPECT_EQ(std::signbit(got), std::signbit(expected));
        } else {
            EXPECT_EQ(got, expected);
            EXPECT_EQ(std::signbit(got), std::signbit(expected));
        }
    }
}
#endif

// The text is a view: nothing past its end is read, though digits follow it in memory.
TEST(ParseDouble, TheStrtodPathReadsOnlyTheView) {
    const std::string text = "12.5e3999";
    double v = 0;
    auto r = parse_double_with_strtod(std::string_view(text).substr(0, 4), v);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr - text.data(), 4);
    EXPECT_EQ(v, 12.5);
    r = parse_double_with_strtod(std::string_view(text).substr(0, 6), v);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(r.ptr - text.data(), 6);
    EXPECT_EQ(v, 12500.0);
    r = parse_double_with_strtod(std::string_view(text).substr(0, 5), v);
    EXPECT_EQ(r.ptr - text.data(), 4); // "12.5e" without its exponent: the e is not part of it
}

} // namespace
} // namespace cw
