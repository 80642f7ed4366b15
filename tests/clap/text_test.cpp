// The threshold's texts, which the plug-ins write and read themselves (a
// Windows plug-in has no C library's printf and strtod of its own), judged
// by the test program's C library: glibc natively, mingw-w64's own under
// Wine. Over the whole range, a spread of floats: the text is "%.4g" of the
// value, and any number written with the C library reads back as strtod
// reads it, rounded to the float the plug-in keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "clap_test.h"
#include "sample_reference.h"

namespace clap_test {
namespace {

using vorlix_host::bitsOf;
using vorlix_host::floatOf;

// What the plug-in should make of a number: held to the range, the default
// for a NaN.
double held(double value) {
    if (std::isnan(value)) return 0.5;
    const auto low = static_cast<double>(0.01f);
    return value < low ? low : value > 10.0 ? 10.0 : static_cast<double>(static_cast<float>(value));
}

// Whether `got` is what the plug-in may make of a text that strtod reads as
// `judge`. The plug-in reads a number of up to 19 digits to within two units
// in the last place of a double (exactly, up to 2^53); where the middle
// between two floats lies that close to the text's number, either float
// will do. Anything read less closely (a digit lost, a power of ten off by
// a rounding) is caught: its floats differ.
bool readAsStrtod(double got, double judge) {
    const double margin = 4.0 * std::numeric_limits<double>::epsilon();
    return got == held(judge) || got == held(judge * (1.0 - margin)) || got == held(judge * (1.0 + margin));
}

std::string judgeText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", held(value));
    return text;
}

class ClapTexts : public ::testing::Test {
protected:
    std::string textOf(double value) {
        char text[32] = "unset";
        if (!plugin.params->value_to_text(plugin.plugin(), 0, value, text, sizeof text)) return "refused";
        return text;
    }
    bool valueOf(const char* text, double& value) {
        return plugin.params->text_to_value(plugin.plugin(), 0, text, &value);
    }
    ClapFile file;
    Plugin plugin{file, kPlugins[0]};
};

TEST_F(ClapTexts, ValuesReadAsPrintfWritesThemToFourDigits) {
    ASSERT_TRUE(plugin.ok());
    // Every 997th float of the range, both ends, and values whose fifth
    // digit is an exact 5 (printf rounds those to even) or that round up
    // into the next decade.
    int compared = 0;
    for (uint32_t bits = bitsOf(0.01f); bits <= bitsOf(10.0f); bits += 997) {
        const float value = floatOf(bits);
        ASSERT_EQ(textOf(value), judgeText(value)) << "for " << value;
        ++compared;
    }
    EXPECT_GT(compared, 50000);
    const double cases[] = {0.01f, 10.0, 2.0625, 1.0625, 1.1875, 9.9375, 0.15625, 0.109375, 0.0234375,
                            0.5, 0.25, 1.0, 9.9995f, 9.99951171875, 0.099995f, 0.0999951f, 0.999951f,
                            std::nextafter(0.01f, 1.0f), std::nextafter(10.0f, 0.0f)};
    for (double value : cases) EXPECT_EQ(textOf(value), judgeText(value)) << "for " << value;
    // Values out of the range are shown as the plug-in holds them.
    const double held[][2] = {{100.0, 10.0}, {-1.0, 0.01f}, {0.0, 0.01f},
                              {std::numeric_limits<double>::infinity(), 10.0},
                              {std::numeric_limits<double>::quiet_NaN(), 0.5}};
    for (const auto& c : held) EXPECT_EQ(textOf(c[0]), judgeText(c[1])) << "for " << c[0];
    EXPECT_EQ(judgeText(0.01f), "0.01");
    EXPECT_EQ(textOf(0.01f), "0.01");
    EXPECT_EQ(textOf(2.0625), "2.062");
}

TEST_F(ClapTexts, TextsReadAsStrtodReadsThem) {
    ASSERT_TRUE(plugin.ok());
    // The C library's own texts of floats and doubles over the range.
    for (uint32_t bits = bitsOf(0.01f); bits <= bitsOf(10.0f); bits += 9973) {
        const float value = floatOf(bits);
        for (const char* format : {"%.9g", "%.17g", "%.40g", "%.4g", "%.3e", "%.12f"}) {
            // The value, a little more, and the exact middle between it and
            // the next float, whose rounding (to even) needs every digit.
            const double middle = (static_cast<double>(value) + static_cast<double>(std::nextafter(value, 20.0f))) / 2;
            for (double number : {static_cast<double>(value), static_cast<double>(value) * (1.0 + 1e-12), middle}) {
                char text[64];
                std::snprintf(text, sizeof text, format, number);
                double got = -1.0;
                ASSERT_TRUE(valueOf(text, got)) << text;
                ASSERT_PRED2(readAsStrtod, got, std::strtod(text, nullptr)) << text;
            }
        }
    }
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {
        {"1e-2", true},      {"  0.5", true},  {"\t0.5", true},   {"+3", true},       {"-1", true},
        {"1E1", true},       {".5", true},     {"5.", true},      {"0.0001", true},   {"1e400", true},
        {"1e-400", true},    {"-0", true},     {"INF", true},     {"Infinity", true}, {"-inf", true},
        {"0000000000000000000000000001.5", true},  {"0.123456789012345678901234567", true},
        {"123456789012345678901234567e-26", true}, {"2.5 ", true},
        {"nan", false},      {"NAN", false},   {"5e", false},     {"1..2", false},    {"--1", false},
        {"", false},         {" ", false},     {".", false},      {"e5", false},      {"1 2", false},
        {"infinit", false},  {"0.5x", false},
        // strtod reads hexadecimal floats; no host offers them, and no
        // musician types them.
        {"0x1p-2", false},
    };
    for (const Case& c : cases) {
        double got = -1.0;
        ASSERT_EQ(valueOf(c.text, got), c.accepted) << "'" << c.text << "'";
        if (c.accepted) {
            EXPECT_PRED2(readAsStrtod, got, std::strtod(c.text, nullptr)) << "'" << c.text << "'";
        } else {
            EXPECT_EQ(got, -1.0) << "'" << c.text << "' changed the value";
        }
    }
}

}  // namespace
}  // namespace clap_test
