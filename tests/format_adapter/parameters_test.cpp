// The parameter table and its helpers, for every parameter: the table as
// sessions and hosts depend on it, values held to their ranges, positions
// both ways (also through a host's float), texts both ways, and the factor
// of each Quality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "parameter_text.h"
#include "parameters.h"

namespace adapter_test {
namespace {

using namespace vorlix_adapter;

// NaN compares unequal to everything, itself included, so it serves here only as an input or as a
// start value. The expectations compare what comes back with a finite number.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Ids, names, symbols and ranges are stored by hosts: fixed for good.
TEST(ParameterTable, TheRowsHostsAndSessionsDependOn) {
    struct Row {
        const char* name;
        const char* symbol;
        const char* unit;
        float minimum, maximum, defaultValue;
        Scale scale;
        // Counts the intervals between choices, not the choices: Quality has four names and 3
        // steps, a toggle has two states and 1 step. 0 marks a continuous parameter.
        uint32_t steps;
        uint32_t flags;
    };
    const Row rows[kParameterCount] = {
        {"Threshold", "thresh", "", 0.01f, 10.0f, 0.5f, Scale::logarithmic, 0, kAutomatable},
        {"Drive", "drive", "dB", -24.0f, 36.0f, 0.0f, Scale::linear, 0, kAutomatable},
        {"Output", "output", "dB", -36.0f, 24.0f, 0.0f, Scale::linear, 0, kAutomatable},
        {"Mix", "mix", "%", 0.0f, 100.0f, 100.0f, Scale::linear, 0, kAutomatable},
        {"Quality", "quality", "", 0.0f, 3.0f, 0.0f, Scale::choice, 3, kAutomatable | kChoiceList | kChangesLatency},
        {"Bypass", "enabled", "", 0.0f, 1.0f, 0.0f, Scale::toggle, 1, kAutomatable | kHostBypass},
    };
    // The id doubles as the index into rows, so the order of the rows is part of what is checked:
    // moving a parameter in the table changes its id and fails here.
    for (uint32_t id = 0; id < kParameterCount; ++id) {
        const Parameter& p = parameter(id);
        const Row& want = rows[id];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(p.id, id);
        EXPECT_STREQ(p.name, want.name);
        EXPECT_STREQ(p.symbol, want.symbol);
        EXPECT_STREQ(p.unit, want.unit);
        EXPECT_EQ(p.minimum, want.minimum);
        EXPECT_EQ(p.maximum, want.maximum);
        EXPECT_EQ(p.defaultValue, want.defaultValue);
        EXPECT_EQ(p.scale, want.scale);
        EXPECT_EQ(p.steps, want.steps);
        EXPECT_EQ(p.flags, want.flags);
    }
    // ASSERT rather than EXPECT, because the loop below indexes choices and must not run on a null
    // pointer.
    ASSERT_NE(parameter(kQuality).choices, nullptr);
    const char* const qualities[] = {"Exact", "2x", "4x", "8x"};
    for (uint32_t k = 0; k < 4; ++k) EXPECT_STREQ(parameter(kQuality).choices[k], qualities[k]);
    // Ids run from 0 to kParameterCount - 1, so the count itself is the first number that is no
    // parameter's id.
    EXPECT_FALSE(isParameter(kParameterCount));
}

TEST(ParameterTable, EveryValueIsHeldToItsRangeAndSteps) {
    for (const Parameter& p : kParameters) {
        SCOPED_TRACE(p.name);
        // NaN has no nearest end of the range, so it falls back to the default, while the
        // infinities below go to the end on their side.
        EXPECT_EQ(heldToRange(p.id, kNaN), p.defaultValue);
        EXPECT_EQ(heldToRange(p.id, -kInfinity), p.minimum);
        EXPECT_EQ(heldToRange(p.id, kInfinity), p.maximum);
        EXPECT_EQ(heldToRange(p.id, static_cast<double>(p.minimum) - 1.0), p.minimum);
        EXPECT_EQ(heldToRange(p.id, static_cast<double>(p.maximum) + 0.001), p.maximum);
        EXPECT_EQ(heldToRange(p.id, static_cast<double>(p.defaultValue)), p.defaultValue);
    }
    struct Case {
        uint32_t id;
        double value;
        float held;
    };
    // Halves round upwards for the stepped parameters: Quality 1.5 becomes 2 and Bypass 0.5
    // becomes 1, while 1.4 and 0.49 go down. The Mix row with -0.0 checks the value but not the
    // sign, since -0.0 == 0.0.
    const Case cases[] = {
        {kThreshold, 0.7071, 0.7071f}, {kThreshold, 0.0, 0.01f},   {kThreshold, -0.0, 0.01f},
        {kThreshold, 1e-41, 0.01f},    {kDrive, 6.25, 6.25f},      {kDrive, -24.0001, -24.0f},
        {kOutput, -36.5, -36.0f},      {kOutput, 23.999, 23.999f}, {kMix, 33.3, 33.3f},
        {kMix, -0.0, 0.0f},            {kMix, 100.5, 100.0f},      {kQuality, 1.4, 1.0f},
        {kQuality, 1.5, 2.0f},         {kQuality, 2.6, 3.0f},      {kQuality, 0.49, 0.0f},
        {kBypass, 0.49, 0.0f},         {kBypass, 0.5, 1.0f},       {kBypass, 7.0, 1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(heldToRange(c.id, c.value), c.held) << parameter(c.id).name << " " << c.value;
    // An id that is no parameter's has the threshold's default.
    EXPECT_EQ(heldToRange(kParameterCount, 3.0), parameter(kThreshold).defaultValue);
}

TEST(ParameterPositions, TheEndsTheDefaultAndWhatLiesOutside) {
    for (const Parameter& p : kParameters) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(valueAtPosition(p.id, 0.0), p.minimum);
        // For a stepped parameter this end needs a cap: by floor(p (n + 1)), position 1 of Quality
        // would be step floor(1 * 4) = 4, one past its last step, 3.
        EXPECT_EQ(valueAtPosition(p.id, 1.0), p.maximum);
        EXPECT_EQ(valueAtPosition(p.id, -0.5), p.minimum);
        EXPECT_EQ(valueAtPosition(p.id, 1.5), p.maximum);
        EXPECT_EQ(valueAtPosition(p.id, kNaN), p.defaultValue);
        // Both ends are compared without tolerance, so the logarithmic scale too must land on
        // exactly 0 and 1 and not a rounding error beside them.
        EXPECT_EQ(positionOfValue(p.id, static_cast<double>(p.minimum)), 0.0);
        EXPECT_EQ(positionOfValue(p.id, static_cast<double>(p.maximum)), 1.0);
        // A NaN value sits where the default does. For Drive, with 0 dB in -24..36, that is 24 /
        // 60 = 0.4.
        EXPECT_EQ(positionOfValue(p.id, kNaN), positionOfValue(p.id, static_cast<double>(p.defaultValue)));
        EXPECT_EQ(positionOfValue(p.id, -kInfinity), 0.0);
        EXPECT_EQ(positionOfValue(p.id, kInfinity), 1.0);
        // Positions rise with the values.
        double last = -1.0;
        // Neighbouring positions may share a value, hence GE and not GT: for Bypass, k = 0..19 all
        // give position 0 and k = 20..40 all give 1. Starting last at -1 lets the first position,
        // 0, pass.
        for (int k = 0; k <= 40; ++k) {
            const double position = positionOfValue(p.id, valueAtPosition(p.id, k / 40.0));
            EXPECT_GE(position, last) << k;
            last = position;
        }
    }
}

TEST(ParameterPositions, EachScaleAsAHostMovesAlongIt) {
    struct Case {
        uint32_t id;
        double position;
        double value;
    };
    // The threshold spans a ratio of 1000, so position 0.5 is 0.01 * sqrt(1000) = 0.3162277...,
    // yet 0.31623 is expected exactly: a value comes back rounded to a short decimal. On the
    // linear scales, Output at 0.25 is -36 + 0.25 * 60 = -21. For Quality, 0.24 * 4 = 0.96 is step
    // 0 and 0.26 * 4 = 1.04 is step 1.
    const Case cases[] = {
        // Equal steps of the position, equal ratios of the threshold.
        {kThreshold, 0.5, 0.31623},
        {kThreshold, 1.0 / 3.0, 0.1},
        {kThreshold, 2.0 / 3.0, 1.0},
        // Straight in dB and in percent.
        {kDrive, 0.5, 6.0},
        {kDrive, 0.4, 0.0},
        {kOutput, 0.6, 0.0},
        {kOutput, 0.25, -21.0},
        {kMix, 0.5, 50.0},
        {kMix, 0.333, 33.3},
        // Step k at k / n; a position p is step floor(p (n + 1)).
        {kQuality, 1.0 / 3.0, 1.0},
        {kQuality, 2.0 / 3.0, 2.0},
        {kQuality, 0.24, 0.0},
        {kQuality, 0.26, 1.0},
        {kQuality, 0.76, 3.0},
        {kBypass, 0.49, 0.0},
        {kBypass, 0.5, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueAtPosition(c.id, c.position), c.value) << parameter(c.id).name << " at " << c.position;
    }
    // The way back gives k / n, which lies inside step k's own span: Quality 2 goes to 2/3, within
    // 0.5..0.75, so a small error in the position cannot change the step.
    EXPECT_EQ(positionOfValue(kQuality, 2.0), 2.0 / 3.0);
    EXPECT_EQ(positionOfValue(kBypass, 1.0), 1.0);
    EXPECT_EQ(positionOfValue(kDrive, 6.0), 0.5);
}

// A value a host shows survives its trip through a position, also one the
// host keeps in single precision.
TEST(ParameterPositions, ValuesSurviveATripThroughAPositionInDoubleAndInFloat) {
    struct Case {
        uint32_t id;
        double value;
    };
    const Case cases[] = {
        {kThreshold, 0.01}, {kThreshold, 0.25}, {kThreshold, 0.5},  {kThreshold, 0.7071}, {kThreshold, 3.0},
        {kThreshold, 10.0}, {kDrive, -24.0},    {kDrive, -6.5},     {kDrive, 0.0},        {kDrive, 6.25},
        {kDrive, 35.99},    {kOutput, -36.0},   {kOutput, -0.1},    {kOutput, 12.0},      {kMix, 0.0},
        {kMix, 33.3},       {kMix, 50.0},       {kMix, 99.99},      {kQuality, 0.0},      {kQuality, 1.0},
        {kQuality, 2.0},    {kQuality, 3.0},    {kBypass, 0.0},     {kBypass, 1.0},
    };
    // Both trips are compared after heldToRange, as the float that results, because a decimal such
    // as 0.7071 has no exact binary form and the double and its held float differ.
    for (const Case& c : cases) {
        const double position = positionOfValue(c.id, c.value);
        const auto held = static_cast<double>(heldToRange(c.id, c.value));
        EXPECT_EQ(static_cast<double>(heldToRange(c.id, valueAtPosition(c.id, position))), held)
            << parameter(c.id).name << " " << c.value;
        // Narrowing a position between 0.5 and 1 can move it by about 3e-8, which over Drive's 60
        // dB is 1.8e-6 dB. Floats near 6.25 are only 4.8e-7 apart, so without the rounding in
        // valueAtPosition the exact comparison below could fail.
        const auto single = static_cast<double>(static_cast<float>(position));
        EXPECT_EQ(static_cast<double>(heldToRange(c.id, valueAtPosition(c.id, single))), held)
            << parameter(c.id).name << " " << c.value << " through a float";
    }
}

// The text is copied into the string before the local buffer goes away. A refusal gives a marker
// that matches none of the expected texts, so it shows up as an ordinary mismatch.
std::string textOf(uint32_t id, double value) {
    char text[32];
    return writeParameterText(id, value, text, sizeof text) ? text : "(refused)";
}

TEST(ParameterText, EachValueAsAHostShowsIt) {
    struct Case {
        uint32_t id;
        double value;
        const char* text;
    };
    // The value is held to its range first, so 1000 dB reads "36", and the unit is left out. The
    // threshold shows four significant digits (0.31623 as "0.3162"), the dB and percent parameters
    // at most two decimals (0.125 as "0.13"). Trailing zeros are dropped, and -0.001 gives "0",
    // not "-0".
    const Case cases[] = {
        {kThreshold, 0.5, "0.5"},   {kThreshold, 0.25, "0.25"},   {kThreshold, 0.0, "0.01"},
        {kThreshold, 0.31623, "0.3162"}, {kThreshold, kNaN, "0.5"}, {kThreshold, 99.0, "10"},
        {kDrive, 0.0, "0"},         {kDrive, 6.0, "6"},           {kDrive, -3.5, "-3.5"},
        {kDrive, 0.125, "0.13"},    {kDrive, -0.001, "0"},        {kDrive, 1000.0, "36"},
        {kOutput, -36.0, "-36"},    {kOutput, -12.34, "-12.34"},  {kMix, 100.0, "100"},
        {kMix, 33.333, "33.33"},    {kMix, 0.05, "0.05"},         {kMix, kNaN, "100"},
        {kQuality, 0.0, "Exact"},   {kQuality, 1.0, "2x"},        {kQuality, 2.0, "4x"},
        {kQuality, 3.0, "8x"},      {kQuality, 9.0, "8x"},        {kBypass, 0.0, "Off"},
        {kBypass, 1.0, "On"},
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(c.id, c.value), c.text) << parameter(c.id).name << " " << c.value;
}

TEST(ParameterText, EveryTextReadsBackAsItsValue) {
    for (const Parameter& p : kParameters) {
        for (int k = 0; k <= 20; ++k) {
            const double value = static_cast<double>(heldToRange(p.id, valueAtPosition(p.id, k / 20.0)));
            const std::string text = textOf(p.id, value);
            // Starts as NaN so that a read which returned true without storing anything would fail
            // the EXPECT_NEAR below.
            double read = kNaN;
            ASSERT_TRUE(readParameterText(p.id, text.c_str(), read)) << p.name << " \"" << text << "\"";
            // The text may have lost digits of the value, but writing what was read must give the
            // same text again, so repeated trips do not drift.
            EXPECT_EQ(textOf(p.id, read), text) << p.name;
            // Within what the text's digits hold.
            const double tolerance = p.id == kThreshold ? std::fabs(value) * 5e-4 : p.steps > 0 ? 0.0 : 0.005;
            // Four significant digits are off by at most half a unit in the fourth, at worst
            // 0.0005 in 1.000, hence 5e-4 of the threshold. Two decimals are off by at most 0.005,
            // and a choice or toggle must come back exactly.
            EXPECT_NEAR(read, value, tolerance) << p.name << " \"" << text << "\"";
        }
    }
}

TEST(ParameterText, WhatATypedTextGivesAndWhatIsRefused) {
    struct Case {
        uint32_t id;
        const char* text;
        bool read;
        double value;
    };
    // Outer spaces and letter case do not matter, but a unit must be the parameter's own: "50 dB"
    // is refused for Mix. Numbers out of range are held, "-inf" included, whereas "nan" and
    // hexadecimal floats, which strtod would accept, are refused. Quality and Bypass take only
    // their names, so "2" and "1" are refused.
    const Case cases[] = {
        {kThreshold, "0.25", true, 0.25},    {kThreshold, " 2 ", true, 2.0},     {kThreshold, "1e-2", true, 0.01},
        {kThreshold, "100", true, 10.0},     {kThreshold, "0", true, 0.01},      {kThreshold, "nan", false, 0},
        {kThreshold, "0x1p-1", false, 0},    {kThreshold, "0.5 dB", false, 0},   {kDrive, "6", true, 6.0},
        {kDrive, "6 dB", true, 6.0},         {kDrive, "-3.5db", true, -3.5},     {kDrive, " 12 DB ", true, 12.0},
        {kDrive, "99", true, 36.0},          {kDrive, "-inf", true, -24.0},      {kDrive, "6 dBx", false, 0},
        {kDrive, "dB", false, 0},            {kDrive, "", false, 0},             {kOutput, "-6 dB", true, -6.0},
        {kMix, "50", true, 50.0},            {kMix, "50%", true, 50.0},          {kMix, "33.3 %", true, 33.3},
        {kMix, "50 dB", false, 0},           {kQuality, "Exact", true, 0.0},     {kQuality, "exact", true, 0.0},
        {kQuality, " 4X ", true, 2.0},       {kQuality, "8x", true, 3.0},        {kQuality, "2", false, 0},
        {kQuality, "16x", false, 0},         {kQuality, "Exact2", false, 0},     {kBypass, "On", true, 1.0},
        {kBypass, "off", true, 0.0},         {kBypass, "1", false, 0},           {kBypass, "Onn", false, 0},
    };
    for (const Case& c : cases) {
        // -123 lies outside every parameter's range, so finding it afterwards shows that a refused
        // text left the caller's value untouched.
        double value = -123.0;
        EXPECT_EQ(readParameterText(c.id, c.text, value), c.read) << parameter(c.id).name << " \"" << c.text << "\"";
        // The value held, as the plug-ins run it.
        const double held = static_cast<double>(static_cast<float>(c.value));
        // The function yields the held float widened to double, so the table's number needs the
        // same narrowing: 33.3 becomes 33.2999992..., which is not equal to the double 33.3.
        EXPECT_EQ(value, c.read ? held : -123.0) << parameter(c.id).name << " \"" << c.text << "\"";
    }
    double value = 0.0;
    EXPECT_FALSE(readParameterText(kParameterCount, "1", value));
    EXPECT_FALSE(readParameterText(kDrive, nullptr, value));
}

TEST(ParameterText, ATextThatDoesNotFitIsRefusedEmpty) {
    // Filled without a terminator, so the first refusal must write one itself for the comparison
    // with an empty string to hold.
    char text[4] = {'x', 'x', 'x', 'x'};
    EXPECT_FALSE(writeParameterText(kQuality, 0.0, text, sizeof text));  // "Exact" needs 6
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(writeParameterText(kOutput, -12.34, text, sizeof text));
    EXPECT_STREQ(text, "");
    // Exactly enough room: two characters and the terminator. It also leaves text in the buffer,
    // so the refusal of the unknown id after it has something to clear.
    EXPECT_TRUE(writeParameterText(kQuality, 2.0, text, 3));  // "4x"
    EXPECT_STREQ(text, "4x");
    EXPECT_FALSE(writeParameterText(kParameterCount, 0.0, text, sizeof text));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(writeParameterText(kDrive, 0.0, nullptr, 8));
}

TEST(ParameterTable, EachQualitysFactor) {
    // The quality is held and rounded before it picks the factor: 1.6 becomes step 2 and so 4, 7
    // is held to 3 and gives 8, and NaN takes the default 0, which is factor 1.
    const std::pair<double, int> cases[] = {{0.0, 1}, {1.0, 2}, {2.0, 4}, {3.0, 8}, {kNaN, 1},
                                            {-1.0, 1}, {7.0, 8}, {1.6, 4}, {0.4, 1}};
    for (const auto& c : cases) EXPECT_EQ(factorOfQuality(c.first), c.second) << c.first;
}

TEST(ParameterValues, HeldAsTheyAreSetAndComparedWhole) {
    ParameterValues values;
    for (const Parameter& p : kParameters) EXPECT_EQ(values.get(p.id), p.defaultValue) << p.name;
    // set holds each value as heldToRange does, so the members below already contain 36, 2 and the
    // default 0.5, and a reader need not hold them again.
    values.set(kDrive, 99.0);
    values.set(kQuality, 1.6);
    values.set(kThreshold, kNaN);
    values.set(kParameterCount, 5.0);  // no parameter: nothing
    EXPECT_EQ(values.drive, 36.0f);
    EXPECT_EQ(values.quality, 2.0f);
    EXPECT_EQ(values.threshold, 0.5f);
    ParameterValues other = values;
    EXPECT_EQ(other, values);
    // Bypass is now the only member that differs, so one changed parameter must be enough to make
    // two sets unequal.
    other.set(kBypass, 1.0);
    EXPECT_NE(other, values);
}

}  // namespace
}  // namespace adapter_test
