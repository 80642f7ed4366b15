// What a VST3 host sees of the bundle, and the samples it gets: the
// module's own, bit for bit, with automation points landing on their frame,
// in place and with 0 frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vst3_test.h"

namespace vst3_test {
namespace {

// Plays the host against the bundle and compares what comes back with expected values: the
// factory's class lists, the controller's parameter mapping and texts, and the samples that
// process writes. The parameterized tests run once per entry of kClasses, on the binary the
// fixture loads. The audio tests share one path: make a Plugin, activate it, fill Buffers, queue
// points in ParameterChanges, process, then hold each output against moduleOutput for the
// threshold expected there. Thresholds travel as positions between 0 and 1, and a plug-in's
// threshold persists from block to block, so tests that count on the default of 0.5 start from a
// fresh instance.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Stops at the terminating zero or after 128 units, so a name that fills its whole array still
// ends. Each unit is cut down to one char, which keeps the text right for ASCII only.
std::string ascii(const int16_t* text) {
    std::string out;
    for (size_t k = 0; k < 128 && text[k] != 0; ++k) out += static_cast<char>(text[k]);
    return out;
}

// Asks the same two classes through all three generations of the factory interface, since a host
// may use whichever it knows, and the answers must agree on id and name.
TEST(Vst3Factory, ListsTheMonoAndTheStereoClassUnderTheirFixedIds) {
    Vst3File file;
    ASSERT_TRUE(file.ok());
    ASSERT_NE(file.factory2, nullptr);
    ASSERT_NE(file.factory3, nullptr);
    v3_factory_info factory{};
    ASSERT_EQ(file.v1()->get_factory_info(file.factory, &factory), kOk);
    EXPECT_STREQ(factory.vendor, "The Vorlix authors");
    EXPECT_STREQ(factory.url, "https://vorlix.example");
    EXPECT_STREQ(factory.email, "mailto:vorlix@example.org");
    EXPECT_EQ(factory.flags, 0x10);  // strings in UTF-16
    ASSERT_EQ(file.v1()->num_classes(file.factory), 2);
    for (int32_t k = 0; k < 2; ++k) {
        // The factory's index is used for kClasses too, so the order in which the factory lists
        // its classes has to be the order of that table.
        const ClassShape& shape = kClasses[k];
        v3_class_info one{};
        ASSERT_EQ(file.v1()->get_class_info(file.factory, k, &one), kOk);
        EXPECT_EQ(uidOf(one.class_id), shape.uid);
        EXPECT_STREQ(one.name, shape.name);
        EXPECT_STREQ(one.category, "Audio Module Class");
        EXPECT_EQ(one.cardinality, 0x7FFFFFFF);
        v3_class_info_2 two{};
        ASSERT_EQ(v3_cpp_obj(file.factory2)->get_class_info_2(file.factory2, k, &two), kOk);
        EXPECT_EQ(uidOf(two.class_id), shape.uid);
        EXPECT_STREQ(two.name, shape.name);
        EXPECT_STREQ(two.sub_categories, "Fx|Distortion");
        EXPECT_STREQ(two.vendor, "The Vorlix authors");
        EXPECT_STREQ(two.version, VORLIX_VERSION);
        v3_class_info_3 three{};
        ASSERT_EQ(v3_cpp_obj(file.factory3)->get_class_info_utf16(file.factory3, k, &three), kOk);
        EXPECT_EQ(uidOf(three.class_id), shape.uid);
        EXPECT_EQ(ascii(three.name), shape.name);
        EXPECT_STREQ(three.category, "Audio Module Class");
        EXPECT_STREQ(three.sub_categories, "Fx|Distortion");
        EXPECT_EQ(ascii(three.vendor), "The Vorlix authors");
        EXPECT_EQ(ascii(three.version), VORLIX_VERSION);
    }
    v3_class_info beyond{};
    // With two classes, 2 is the first index past the end and -1 the first below the start. The
    // index is the host's, so both have to be answered with an error.
    EXPECT_NE(file.v1()->get_class_info(file.factory, 2, &beyond), kOk);
    EXPECT_NE(file.v1()->get_class_info(file.factory, -1, &beyond), kOk);

    // Another class, or an interface the instance has not: nothing made.
    v3_tuid other;
    tuidOf("00000000000000000000000000000001", other);
    // Starts as a non-null address, so the null check after the call proves that the refusal
    // itself cleared the pointer. It is set again before the second attempt for the same reason.
    void* made = &beyond;
    EXPECT_NE(file.v1()->create_instance(file.factory, other, v3_component_iid, &made), kOk);
    EXPECT_EQ(made, nullptr);
    v3_tuid mono;
    tuidOf(kClasses[0].uid, mono);
    made = &beyond;
    // The class id is a good one here and just the interface is wrong, so the exact code is asked
    // for, where the unknown class above may fail with whatever error it likes.
    EXPECT_EQ(file.v1()->create_instance(file.factory, mono, v3_plugin_factory_iid, &made), kNoInterface);
    EXPECT_EQ(made, nullptr);
}

class Vst3Plugin : public ::testing::TestWithParam<ClassShape> {
protected:
    // A member of the fixture, so it outlives the Plugin a test body makes: the instance is gone
    // before the binary it came from is let go.
    Vst3File file;
};
INSTANTIATE_TEST_SUITE_P(Bundle, Vst3Plugin, ::testing::ValuesIn(kClasses));

// Follows the COM rule of identity: asking for v3_funknown through different interfaces of one
// object must give the same pointer. A host compares these pointers to tell whether component and
// controller are one object.
TEST_P(Vst3Plugin, IsOneObjectThatIsComponentProcessorAndController) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    v3_tuid none;
    // No separate controller class exists to name, so this call has to fail; the controller is
    // reached by querying the component instead.
    EXPECT_NE(plugin.c()->get_controller_class_id(plugin.component, none), kOk);
    // Every interface answers for every other, and the identity is one.
    v3_funknown** identity = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(plugin.controller, v3_funknown_iid, &identity), kOk);
    v3_funknown** again = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(plugin.processor, v3_funknown_iid, &again), kOk);
    EXPECT_EQ(identity, again);
    EXPECT_EQ(static_cast<void*>(identity), static_cast<void*>(plugin.component));
    // A successful query hands out a reference of its own, so the two queries need two releases
    // although both pointers are equal.
    v3_cpp_obj_unref(identity);
    v3_cpp_obj_unref(again);
    v3_process_context_requirements** requirements = nullptr;
    ASSERT_EQ(v3_cpp_obj_query_interface(plugin.processor, v3_process_context_requirements_iid, &requirements), kOk);
    // Zero asks the host for no field of the process context.
    EXPECT_EQ(v3_cpp_obj(requirements)->get_process_context_requirements(requirements), 0u);
    v3_cpp_obj_unref(requirements);
    // Just a non-null value for the failing query to overwrite; the reference behind it has been
    // given back, so it must not be used as an object.
    v3_funknown** missing = again;
    EXPECT_EQ(v3_cpp_obj_query_interface(plugin.component, v3_plugin_factory_iid, &missing), kNoInterface);
    EXPECT_EQ(missing, nullptr);
}

// The controller keeps the host's component handler (one reference of its
// own) until another is given, or none, or the instance is terminated.
TEST_P(Vst3Plugin, HoldsTheComponentHandlerUntilTerminated) {
    // Both handlers stand outside the inner scope because they must outlive the plug-in: its
    // teardown still releases one, and the counts are read after that.
    ComponentHandler handler;
    ComponentHandler other;
    {
        Plugin plugin(file, GetParam());
        ASSERT_TRUE(plugin.ok());
        ASSERT_EQ(plugin.setHandler(&handler), kOk);
        EXPECT_EQ(handler.references(), 1);
        // The count has to stay at 1: taking a second reference without giving the first back
        // would leave 2, and the handler would never be let go.
        ASSERT_EQ(plugin.setHandler(&handler), kOk);  // the same again
        EXPECT_EQ(handler.references(), 1);
        ASSERT_EQ(plugin.setHandler(&other), kOk);
        EXPECT_EQ(handler.references(), 0);
        EXPECT_EQ(other.references(), 1);
        ASSERT_EQ(plugin.setHandler(nullptr), kOk);
        EXPECT_EQ(other.references(), 0);
        ASSERT_EQ(plugin.setHandler(&handler), kOk);
        EXPECT_EQ(handler.references(), 1);
    }
    // The handler was still set when the scope ended, so this drop from 1 to 0 is the teardown's
    // doing and not that of another setHandler call.
    EXPECT_EQ(handler.references(), 0);
    EXPECT_EQ(handler.edits(), 0);
}

TEST_P(Vst3Plugin, DescribesItsBusesAndTheThresholdParameter) {
    const ClassShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    // An arrangement is a set of speaker bits, one per channel: left and right for the stereo
    // class, the single mono speaker for the other.
    const v3_speaker_arrangement ours = shape.channels == 2 ? (V3_SPEAKER_L | V3_SPEAKER_R) : V3_SPEAKER_M;
    for (int32_t direction : {V3_INPUT, V3_OUTPUT}) {
        EXPECT_EQ(plugin.c()->get_bus_count(plugin.component, V3_AUDIO, direction), 1);
        EXPECT_EQ(plugin.c()->get_bus_count(plugin.component, V3_EVENT, direction), 0);
        v3_bus_info info{};
        ASSERT_EQ(plugin.c()->get_bus_info(plugin.component, V3_AUDIO, direction, 0, &info), kOk);
        EXPECT_EQ(info.channel_count, shape.channels);
        EXPECT_EQ(info.bus_type, V3_MAIN);
        EXPECT_EQ(info.direction, direction);
        EXPECT_TRUE(info.flags & V3_DEFAULT_ACTIVE);
        EXPECT_EQ(ascii(info.bus_name), direction == V3_INPUT ? "Input" : "Output");
        // One audio bus per direction means that index 1 is already past the end, and with no
        // event bus at all even index 0 is refused there.
        EXPECT_NE(plugin.c()->get_bus_info(plugin.component, V3_AUDIO, direction, 1, &info), kOk);
        EXPECT_NE(plugin.c()->get_bus_info(plugin.component, V3_EVENT, direction, 0, &info), kOk);
        EXPECT_EQ(plugin.c()->activate_bus(plugin.component, V3_AUDIO, direction, 0, 1), kOk);
        v3_speaker_arrangement arrangement = 0;
        ASSERT_EQ(plugin.p()->get_bus_arrangement(plugin.processor, direction, 0, &arrangement), kOk);
        EXPECT_EQ(arrangement, ours);
    }
    // Its own arrangement only: a host asking for another keeps this one.
    struct Offer {
        v3_speaker_arrangement in, out;
        int32_t buses;
        bool accepted;
    };
    const v3_speaker_arrangement other = shape.channels == 2 ? V3_SPEAKER_M : (V3_SPEAKER_L | V3_SPEAKER_R);
    // The first offer is the class's own layout. The others each break one thing: both sides
    // wrong, the output alone wrong, no bus, and one bus too many.
    const Offer offers[] = {{ours, ours, 1, true}, {other, other, 1, false}, {ours, other, 1, false},
                            {ours, ours, 0, false}, {ours, ours, 2, false}};
    for (const Offer& offer : offers) {
        // Two entries even when one bus or none is offered, so the offer of two buses points at
        // real memory however much of it the plug-in reads.
        v3_speaker_arrangement in[2] = {offer.in, offer.in};
        v3_speaker_arrangement out[2] = {offer.out, offer.out};
        // Compared as accepted or not, which leaves the plug-in free in its choice of error code.
        EXPECT_EQ(plugin.p()->set_bus_arrangements(plugin.processor, in, offer.buses, out, offer.buses) == kOk,
                  offer.accepted);
    }
    EXPECT_EQ(plugin.p()->can_process_sample_size(plugin.processor, V3_SAMPLE_32), kOk);
    EXPECT_NE(plugin.p()->can_process_sample_size(plugin.processor, V3_SAMPLE_64), kOk);
    EXPECT_EQ(plugin.p()->get_latency_samples(plugin.processor), 0u);
    EXPECT_EQ(plugin.p()->get_tail_samples(plugin.processor), 0u);

    ASSERT_EQ(plugin.e()->get_parameter_count(plugin.controller), static_cast<int32_t>(kParameterCount));
    v3_param_info info{};
    ASSERT_EQ(plugin.e()->get_parameter_info(plugin.controller, 0, &info), kOk);
    EXPECT_EQ(info.param_id, 0u);
    EXPECT_EQ(ascii(info.title), "Threshold");
    // Zero steps is VST3's way of saying that a parameter is continuous.
    EXPECT_EQ(info.step_count, 0);
    EXPECT_TRUE(info.flags & V3_PARAM_CAN_AUTOMATE);
    EXPECT_FALSE(info.flags & V3_PARAM_READ_ONLY);
    EXPECT_DOUBLE_EQ(info.default_normalised_value, positionOf(0.5));
    // An exact comparison: the default position must give 0.5 itself and not a neighbour, although
    // it has gone through a logarithm and back.
    EXPECT_EQ(plugin.e()->normalised_parameter_to_plain(plugin.controller, 0, info.default_normalised_value), 0.5);
    EXPECT_EQ(plugin.e()->get_parameter_normalised(plugin.controller, 0), info.default_normalised_value);
    // This call takes an index and not an id; kNoParameter serves as one that lies outside the
    // list.
    EXPECT_NE(plugin.e()->get_parameter_info(plugin.controller, kNoParameter, &info), kOk);
    EXPECT_EQ(plugin.threshold(), 0.5f);
    // No view means there is no editor of the plug-in's own.
    EXPECT_EQ(plugin.e()->create_view(plugin.controller, "editor"), nullptr);
}

// A position's threshold is the float the processor runs at.
TEST_P(Vst3Plugin, PositionsMapLogarithmicallyAndTheThresholdsAHostShowsComeBackExactly) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    auto plain = [&](double position) { return plugin.e()->normalised_parameter_to_plain(plugin.controller, 0, position); };
    auto position = [&](double value) { return plugin.e()->plain_parameter_to_normalised(plugin.controller, 0, value); };
    struct Case {
        double position;
        float threshold;
    };
    // The scale is 0.01 * 1000^position, rounded to five significant digits. Position 0.5 gives
    // 0.01 * 31.6228 = 0.316228, rounded to 0.31623; 1/3 gives 0.01 * 10 = 0.1. Positions outside
    // 0 to 1 are held to the ends, and NaN falls back to the default of 0.5.
    const Case ends[] = {{0.0, 0.01f}, {1.0, 10.0f}, {0.5, 0.31623f}, {1.0 / 3.0, 0.1f}, {2.0 / 3.0, 1.0f},
                         {-0.5, 0.01f}, {1.5, 10.0f}, {kNaN, 0.5f}};
    for (const Case& c : ends) {
        EXPECT_EQ(plain(c.position), static_cast<double>(c.threshold)) << c.position;
    }
    // The way back is held to the range as well: 100 lands on the position of 10, and -1, which
    // has no logarithm, on that of 0.01.
    EXPECT_EQ(position(0.01), 0.0);
    EXPECT_EQ(position(10.0), 1.0);
    EXPECT_EQ(position(100.0), 1.0);
    EXPECT_EQ(position(-1.0), 0.0);
    // Thresholds of five digits or fewer come back as the same float from a
    // double position, and from one a host kept in single precision.
    const float shown[] = {0.01f, 0.0123f, 0.05f, 0.1f, 0.25f, 0.3f, 0.5f, 0.7071f, 0.99999f,
                           1.0f,  1.5f,    2.0f,  3.1416f, 5.0f, 9.9999f, 10.0f};
    for (float threshold : shown) {
        const double at = position(static_cast<double>(threshold));
        EXPECT_NEAR(at, positionOf(static_cast<double>(threshold)), 1e-12) << threshold;
        EXPECT_EQ(plain(at), static_cast<double>(threshold)) << threshold;
        // Single precision shifts a position by at most about 3e-8, which moves the threshold by
        // about 2e-7 of its value (times ln 1000, about 6.9). Half a unit of the fifth digit is at
        // least 5e-6 of the value, so the rounding brings the same threshold back.
        EXPECT_EQ(plain(static_cast<double>(static_cast<float>(at))), static_cast<double>(threshold)) << threshold;
    }
    // Rising all the way, never by more than a fifth digit's rounding.
    double before = plain(0.0);
    for (int k = 1; k <= 10000; ++k) {
        const double now = plain(k / 10000.0);
        EXPECT_GE(now, before) << k;
        // Rounding to five digits is off by at most 5e-5 of the value, within the 1e-4 allowed.
        // Neighbouring positions lie about 7e-4 apart, so a result that belongs to the next step
        // would fail.
        EXPECT_NEAR(now, 0.01 * std::pow(1000.0, k / 10000.0), now * 1e-4) << k;
        before = now;
    }
}

TEST_P(Vst3Plugin, ThresholdTextsRoundTripAndRefuseWhatIsNoNumber) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    struct Case {
        const char* text;
        bool accepted;
        double threshold;
    };
    // Numbers outside the range are accepted and held to it: "100" and "inf" become 10, "0"
    // becomes 0.01. A trailing space is let pass, but a trailing letter, an empty text and "nan"
    // are refused.
    const Case cases[] = {{"0.25", true, 0.25}, {"10", true, 10.0},  {"100", true, 10.0}, {"0", true, 0.01},
                          {"2 ", true, 2.0},    {"", false, 0.0},    {"abc", false, 0.0}, {"1x", false, 0.0},
                          {"nan", false, 0.0},  {"inf", true, 10.0}, {"0.7071", true, 0.7071}};
    for (const Case& c : cases) {
        // Zeroed up front, so the copied characters are terminated without the loop writing a
        // zero.
        int16_t text[128] = {};
        for (size_t k = 0; c.text[k] != '\0'; ++k) text[k] = static_cast<int16_t>(c.text[k]);
        double position = -1.0;
        EXPECT_EQ(plugin.e()->get_parameter_value_for_string(plugin.controller, 0, text, &position) == kOk, c.accepted)
            << c.text;
        if (c.accepted) {
            // The expected number goes through float first because thresholds are floats widened
            // to double: 0.7071 as a double is not the value of 0.7071f.
            EXPECT_EQ(plugin.e()->normalised_parameter_to_plain(plugin.controller, 0, position),
                      static_cast<double>(static_cast<float>(c.threshold)))
                << c.text;
        }
    }
    int16_t wide[128] = {0x00E9, 0};  // beyond ASCII: no number
    double position = 0.0;
    EXPECT_NE(plugin.e()->get_parameter_value_for_string(plugin.controller, 0, wide, &position), kOk);
    // Texts carry no padding zeros: 0.25 is shown as "0.25" and the top of the scale as "10".
    v3_str_128 shown = {};
    ASSERT_EQ(plugin.e()->get_parameter_string_for_value(plugin.controller, 0, positionOf(0.25), shown), kOk);
    EXPECT_EQ(ascii(shown), "0.25");
    ASSERT_EQ(plugin.e()->get_parameter_string_for_value(plugin.controller, 0, 1.0, shown), kOk);
    EXPECT_EQ(ascii(shown), "10");
    EXPECT_NE(plugin.e()->get_parameter_string_for_value(plugin.controller, kNoParameter, 0.5, shown), kOk);
}

// The texts, which the plug-in writes and reads itself (a Windows plug-in has
// no printf or strtod of its own), judged by the test program's C library
// over the whole scale: a position's text is "%.4g" of the threshold it
// gives, and the C library's own text of a threshold of the range reads
// back to that threshold.
TEST_P(Vst3Plugin, TextsAreTheCLibrarysOverTheWholeScale) {
    Plugin plugin(file, GetParam());
    ASSERT_TRUE(plugin.ok());
    const v3_edit_controller* e = plugin.e();
    // 4001 positions, both ends included. The checks inside are ASSERTs, so a broken conversion
    // stops at its first position and does not report thousands.
    for (int k = 0; k <= 4000; ++k) {
        const double position = k / 4000.0;
        const double threshold = e->normalised_parameter_to_plain(plugin.controller, 0, position);
        char judge[32];
        // Four digits are shown of a threshold that has five: position 0.5 gives 0.31623 and the
        // text "0.3162". A shown text may therefore name a slightly different threshold, which is
        // why the way back below uses a longer one.
        std::snprintf(judge, sizeof judge, "%.4g", threshold);
        v3_str_128 shown = {};
        ASSERT_EQ(e->get_parameter_string_for_value(plugin.controller, 0, position, shown), kOk) << position;
        ASSERT_EQ(ascii(shown), judge) << "at position " << position;

        char typed[32];
        // Nine significant digits are enough to tell any two floats apart, so the text names this
        // threshold exactly, and reading it back must give equality and not mere closeness.
        std::snprintf(typed, sizeof typed, "%.9g", threshold);
        int16_t wide[32] = {};
        for (size_t c = 0; typed[c] != '\0'; ++c) wide[c] = static_cast<int16_t>(typed[c]);
        double back = -1.0;
        ASSERT_EQ(e->get_parameter_value_for_string(plugin.controller, 0, wide, &back), kOk) << typed;
        ASSERT_EQ(e->normalised_parameter_to_plain(plugin.controller, 0, back), threshold) << typed;
    }
}

TEST_P(Vst3Plugin, TheControllerKeepsTheHostsValueApartFromTheProcessor) {
    const ClassShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    EXPECT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, 0, 0.75), kOk);
    EXPECT_EQ(plugin.e()->get_parameter_normalised(plugin.controller, 0), 0.75);
    // The processor hears of it through process only; the state holds it at once.
    Buffers buffers(shape.channels, 64);
    // No parameter changes are passed, so the block has to run at the default of 0.5 although the
    // controller already says 0.75.
    plugin.process(buffers.inputs(), buffers.outputs(), 64);
    EXPECT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], 0.5f)), -1);
    EXPECT_EQ(static_cast<double>(plugin.threshold()),
              plugin.e()->normalised_parameter_to_plain(plugin.controller, 0, 0.75));
    // An oversized position is not an error: the call succeeds and 7.0 is stored as 1.0. Just the
    // unknown id is refused.
    EXPECT_EQ(plugin.e()->set_parameter_normalised(plugin.controller, 0, 7.0), kOk);
    EXPECT_EQ(plugin.e()->get_parameter_normalised(plugin.controller, 0), 1.0);
    EXPECT_NE(plugin.e()->set_parameter_normalised(plugin.controller, kNoParameter, 0.5), kOk);
}

TEST_P(Vst3Plugin, EveryThresholdOfTheRangeAndEveryBlockLengthGiveTheModulesSamples) {
    const ClassShape shape = GetParam();
    const float thresholds[] = {0.01f, 0.1f, 0.25f, 0.5f, 0.7071f, 1.0f, 5.0f, 10.0f};
    const uint32_t sizes[] = {1, 3, 64, 1000};
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    for (float threshold : thresholds) {
        for (uint32_t frames : sizes) {
            Buffers buffers(shape.channels, frames, threshold);
            ParameterChanges changes;
            // One instance serves all the combinations, so the point at offset 0 is what moves it
            // from the last threshold to this one before the first frame is run.
            changes.add(0, positionOf(static_cast<double>(threshold)));
            ASSERT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), frames, &changes), kOk);
            EXPECT_EQ(plugin.lastSilenceFlags, 0u);
            for (size_t c = 0; c < buffers.in.size(); ++c) {
                EXPECT_EQ(firstDifference(buffers.out[c], moduleOutput(buffers.in[c], threshold)), -1)
                    << "channel " << c << ", T = " << threshold << ", " << frames << " frames";
            }
        }
    }
}

// A block of 256 frames with the threshold at 0.5 before it: the points
// (offset, threshold, or a position outside 0..1 or NaN as given), and the
// stretches at each threshold that the module must have run.
struct Point {
    int32_t offset;
    // A threshold that the test converts with positionOf, unless asPosition is set; then the
    // number is handed over as the position itself. That is how 1.5, -1 and NaN get through
    // unchanged.
    double threshold;
    bool asPosition;
};
struct ChangeCase {
    const char* name;
    std::vector<Point> points;
    // Half-open ranges of frames, end excluded, which together cover the block from 0 to 256
    // without a gap.
    std::vector<Stretch> stretches;
    float after;  // the threshold of the next block
};

// A point takes effect from its own frame on: one at 100 gives {0, 100} at the old threshold and
// {100, 256} at the new. At 256 or later it leaves the block alone and shows in the next one.
// Offsets that go backwards do not rewind: after 1.0 at 100, a 4.0 at 40 takes hold at 100 too, so
// the 1.0 is heard on no frame.
const ChangeCase kChangeCases[] = {
    {"at the first frame", {{0, 2.0, false}}, {{0, 256, 2.0f}}, 2.0f},
    {"at the second frame", {{1, 2.0, false}}, {{0, 1, 0.5f}, {1, 256, 2.0f}}, 2.0f},
    {"in the middle", {{100, 0.1, false}}, {{0, 100, 0.5f}, {100, 256, 0.1f}}, 0.1f},
    {"at the last frame", {{255, 3.0, false}}, {{0, 255, 0.5f}, {255, 256, 3.0f}}, 3.0f},
    {"past the block, for the next", {{256, 3.0, false}}, {{0, 256, 0.5f}}, 3.0f},
    {"far past the block", {{100000, 3.0, false}}, {{0, 256, 0.5f}}, 3.0f},
    {"before the block: at its start", {{-5, 3.0, false}}, {{0, 256, 3.0f}}, 3.0f},
    {"a ramp of three points", {{10, 1.0, false}, {20, 0.25, false}, {200, 7.0, false}},
     {{0, 10, 0.5f}, {10, 20, 1.0f}, {20, 200, 0.25f}, {200, 256, 7.0f}}, 7.0f},
    {"two on one frame: the last counts", {{50, 1.0, false}, {50, 4.0, false}}, {{0, 50, 0.5f}, {50, 256, 4.0f}},
     4.0f},
    {"one out of order: where the run stands", {{100, 1.0, false}, {40, 4.0, false}},
     {{0, 100, 0.5f}, {100, 256, 4.0f}}, 4.0f},
    {"a position above 1: held to 10", {{128, 1.5, true}}, {{0, 128, 0.5f}, {128, 256, 10.0f}}, 10.0f},
    {"a position below 0: held to 0.01", {{128, -1.0, true}}, {{0, 128, 0.5f}, {128, 256, 0.01f}}, 0.01f},
    {"NaN: the default", {{64, 2.0, false}, {128, kNaN, true}}, {{0, 64, 0.5f}, {64, 128, 2.0f}, {128, 256, 0.5f}},
     0.5f},
};

TEST_P(Vst3Plugin, AnAutomationPointLandsOnItsFrame) {
    const ClassShape shape = GetParam();
    for (const ChangeCase& c : kChangeCases) {
        // A new instance per case, since the cases assume 0.5 before the block and the last
        // threshold would otherwise carry over.
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.activate());
        Buffers buffers(shape.channels, 256, 2.0f);
        ParameterChanges changes;
        for (const Point& point : c.points) {
            changes.add(point.offset, point.asPosition ? point.threshold : positionOf(point.threshold));
        }
        ASSERT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), 256, &changes), kOk);
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) {
            EXPECT_EQ(firstDifference(buffers.out[ch], moduleOutput(buffers.in[ch], c.stretches)), -1)
                << c.name << ", channel " << ch;
        }
        EXPECT_EQ(plugin.threshold(), c.after) << c.name;
        // A second block without points shows that the processor itself runs on at the last
        // threshold, beyond what the saved value says.
        Buffers next(shape.channels, 32, 2.0f);
        plugin.process(next.inputs(), next.outputs(), 32);
        EXPECT_EQ(firstDifference(next.out[0], moduleOutput(next.in[0], c.after)), -1) << c.name << ", next block";
    }
}

TEST_P(Vst3Plugin, PointsOfOtherParametersChangeNothing) {
    const ClassShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    Buffers buffers(shape.channels, 64);
    ParameterChanges changes;
    changes.add(10, 0.9, kNoParameter);
    // Neither id is the threshold's, so the samples and the threshold must stay as if no point had
    // come.
    changes.add(20, 0.1, 7);
    plugin.process(buffers.inputs(), buffers.outputs(), 64, &changes);
    EXPECT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], 0.5f)), -1);
    EXPECT_EQ(plugin.threshold(), 0.5f);
}

TEST_P(Vst3Plugin, ZeroFramesTouchNothingButTheirPointsHold) {
    const ClassShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    Buffers buffers(shape.channels, 16);
    ParameterChanges changes;
    changes.add(0, positionOf(4.0));
    EXPECT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), 0, &changes), kOk);
    // Buffers fills the outputs with -1234.5 beforehand; finding that value again means the sample
    // was not written.
    for (const auto& out : buffers.out) EXPECT_EQ(out[0], -1234.5f);
    // A host flushing parameters with no audio at all.
    ParameterChanges more;
    more.add(0, positionOf(3.0));
    // The point must be taken although there is nothing to run, and it replaces the 4.0 of the
    // call before: the saved threshold and the next block both have to be at 3.
    EXPECT_EQ(plugin.process(nullptr, nullptr, 0, &more, nullptr, false), kOk);
    EXPECT_EQ(plugin.threshold(), 3.0f);
    plugin.process(buffers.inputs(), buffers.outputs(), 16);
    EXPECT_EQ(firstDifference(buffers.out[0], moduleOutput(buffers.in[0], 3.0f)), -1);
}

TEST_P(Vst3Plugin, MissingBuffersGetSilenceOrNothingAndDoublesAreRefused) {
    const ClassShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    Buffers buffers(shape.channels, 64);
    // The bus is there but its channel pointers are null, which differs from the call further down
    // that passes no arrays at all. Here there are outputs to fill, so they get zeros; there
    // nothing can be written and the call must just succeed.
    float* noInputs[2] = {nullptr, nullptr};
    EXPECT_EQ(plugin.process(noInputs, buffers.outputs(), 64), kOk);
    for (const auto& out : buffers.out) EXPECT_EQ(firstDifference(out, std::vector<float>(64, 0.0f)), -1);
    EXPECT_EQ(plugin.process(nullptr, nullptr, 64, nullptr, nullptr, false), kOk);
    Buffers untouched(shape.channels, 8);
    EXPECT_NE(plugin.process(untouched.inputs(), untouched.outputs(), 8, nullptr, nullptr, true, V3_SAMPLE_64), kOk);
    EXPECT_EQ(untouched.out[0][0], -1234.5f);
    // Not active: nothing is run.
    plugin.deactivate();
    Buffers idle(shape.channels, 8);
    // Processing while inactive is answered with success and not with an error, but the output
    // keeps its marker value.
    EXPECT_EQ(plugin.process(idle.inputs(), idle.outputs(), 8), kOk);
    EXPECT_EQ(idle.out[0][0], -1234.5f);
}

// Set up for blocks of 256 frames at most: a count beyond it or below 0 is
// refused with nothing read or written, not even the block's points or the
// silence flags; from 0 to 256 frames run as ever.
TEST_P(Vst3Plugin, FrameCountsBelowZeroOrBeyondSetupsMaximumAreRefusedUntouched) {
    const ClassShape shape = GetParam();
    struct Case {
        const char* name;
        int32_t frames;
        bool refused;
    };
    const Case cases[] = {
        {"0 frames", 0, false},         {"one frame", 1, false},
        {"the maximum", 256, false},    {"one beyond", 257, true},
        {"16384", 16384, true},         {"the largest count", INT32_MAX, true},
        {"-1", -1, true},               {"-50000", -50000, true},
        {"the lowest count", INT32_MIN, true},
    };
    for (const Case& c : cases) {
        Plugin plugin(file, shape);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.activate(48000.0, 256));
        // Twice the agreed maximum, so there are samples past frame 256 to look at and a run of
        // 257 frames would show as changed output.
        Buffers buffers(shape.channels, 512, 2.0f);
        const std::vector<std::vector<float>> original = buffers.out;
        ParameterChanges changes;
        changes.add(0, positionOf(2.0));
        const v3_result result =
            plugin.process(buffers.inputs(), buffers.outputs(), static_cast<uint32_t>(c.frames), &changes);
        if (c.refused) {
            EXPECT_EQ(result, kInvalidArg) << c.name;
            // All bits set is the value from before the call, which shows that the refusal left
            // the flags alone.
            EXPECT_EQ(plugin.lastSilenceFlags, ~uint64_t{0}) << c.name;
            for (size_t ch = 0; ch < buffers.out.size(); ++ch) {
                EXPECT_EQ(firstDifference(buffers.out[ch], original[ch]), -1) << c.name << ", channel " << ch;
            }
            // The point asked for 2.0; still finding 0.5 means a refused block has not consumed
            // its points either.
            EXPECT_EQ(plugin.threshold(), 0.5f) << c.name;
            continue;
        }
        EXPECT_EQ(result, kOk) << c.name;
        const auto frames = static_cast<std::ptrdiff_t>(c.frames);
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) {
            const std::vector<float> in(buffers.in[ch].begin(), buffers.in[ch].begin() + frames);
            const std::vector<float> out(buffers.out[ch].begin(), buffers.out[ch].begin() + frames);
            EXPECT_EQ(firstDifference(out, moduleOutput(in, 2.0f)), -1) << c.name << ", channel " << ch;
            // The sample right behind the last frame must still hold the marker. With 0 frames
            // that is the very first sample, and with 256 the index still lies inside the 512.
            EXPECT_EQ(buffers.out[ch][static_cast<size_t>(c.frames)], -1234.5f) << c.name << ", channel " << ch;
        }
        EXPECT_EQ(plugin.threshold(), 2.0f) << c.name;
    }
}

// What lets a silent input skip the module: at every threshold of the range
// the module maps +0 to +0 and -0 to -0.
TEST(Vst3Silence, TheModuleMapsZerosToThemselvesAtEveryThresholdOfTheRange) {
    std::vector<float> zeros(64);
    // A negative zero in every third place puts both signs at even and at odd indices, so code
    // that handles samples in groups meets them in mixed positions.
    for (size_t k = 0; k < zeros.size(); ++k) zeros[k] = k % 3 == 1 ? -0.0f : 0.0f;
    // The two ends and the floats next to them inside the range; the loop below adds 301
    // thresholds evenly spaced on the logarithmic scale.
    std::vector<float> thresholds = {0.01f, std::nextafter(0.01f, 1.0f), std::nextafter(10.0f, 1.0f), 10.0f};
    for (int k = 0; k <= 300; ++k) thresholds.push_back(static_cast<float>(0.01 * std::pow(1000.0, k / 300.0)));
    for (float threshold : thresholds) {
        EXPECT_EQ(firstDifference(moduleOutput(zeros, threshold), zeros), -1) << "T = " << threshold;
    }
}

// A block of 300 frames: what each channel's input holds and whether the
// host flags it silent, and the output flags the plug-in must give, for the
// mono class (channel 0) and the stereo one. A channel flagged silent gets
// its input's zeros without the module; every other gets the module's
// samples.
enum class Holds { noise, zeros, signedZeros, zerosThenSubnormal };
struct SilenceCase {
    const char* name;
    Holds holds[2];
    // Bit 0 stands for the left or mono channel, bit 1 for the right: 3 flags both, 1 the left
    // alone.
    uint64_t inputFlags;
    uint64_t monoFlags, stereoFlags;
};

// Output flags follow what is written and not what the host claims. Zeros without a flag still
// give 1 for mono and 3 for stereo. Noise with a flag is replaced by zeros and so flagged as well.
// Bits for channels the class has not are ignored: 2 gives mono no flag. One subnormal is enough
// to make a channel not silent.
const SilenceCase kSilenceCases[] = {
    {"noise", {Holds::noise, Holds::noise}, 0, 0, 0},
    {"zeros, not flagged", {Holds::zeros, Holds::zeros}, 0, 1, 3},
    {"signed zeros on the left, not flagged", {Holds::signedZeros, Holds::noise}, 0, 1, 1},
    {"a subnormal at the end on the left", {Holds::zerosThenSubnormal, Holds::zeros}, 0, 0, 2},
    {"signed zeros, flagged", {Holds::signedZeros, Holds::signedZeros}, 3, 1, 3},
    {"zeros, the left flagged", {Holds::zeros, Holds::zeros}, 1, 1, 3},
    {"flagged but noise: the module skipped", {Holds::noise, Holds::noise}, 3, 1, 3},
    {"the left flagged, the right noise", {Holds::noise, Holds::noise}, 1, 1, 1},
    {"the right flagged: nothing for mono", {Holds::noise, Holds::noise}, 2, 0, 2},
    {"flags beyond the channels", {Holds::noise, Holds::noise}, ~uint64_t{3}, 0, 0},
};

std::vector<float> holding(Holds holds, const std::vector<float>& noise) {
    std::vector<float> samples(noise.size(), 0.0f);
    for (size_t k = 0; k < samples.size(); ++k) {
        if (holds == Holds::noise) samples[k] = noise[k];
        if (holds == Holds::signedZeros && k % 2 == 1) samples[k] = -0.0f;
    }
    // Below the smallest normal float (about 1.2e-38) but not zero. In the last place it catches a
    // test for silence that stops early or that treats subnormals as zero.
    if (holds == Holds::zerosThenSubnormal) samples.back() = 1e-41f;
    return samples;
}

// Keeps the sign bit and drops the size: 0.3 becomes 0 and -0.3 becomes -0. For an input that is
// already zeros this gives the input itself.
std::vector<float> signedZerosOf(const std::vector<float>& input) {
    std::vector<float> zeros(input.size());
    for (size_t k = 0; k < input.size(); ++k) zeros[k] = std::copysign(0.0f, input[k]);
    return zeros;
}

TEST_P(Vst3Plugin, AnOutputIsFlaggedSilentExactlyWhenItIsAllZeros) {
    const ClassShape shape = GetParam();
    Plugin plugin(file, shape);
    ASSERT_TRUE(plugin.ok());
    ASSERT_TRUE(plugin.activate());
    for (const SilenceCase& c : kSilenceCases) {
        Buffers buffers(shape.channels, 300);
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) buffers.in[ch] = holding(c.holds[ch], buffers.in[ch]);
        // The assignment above gives the vector new storage, so the pointer taken when Buffers was
        // made has to be renewed or process would read the old memory.
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) buffers.inputPointers[ch] = buffers.in[ch].data();
        plugin.inputSilenceFlags = c.inputFlags;
        ASSERT_EQ(plugin.process(buffers.inputs(), buffers.outputs(), 300), kOk) << c.name;
        EXPECT_EQ(plugin.lastSilenceFlags, shape.channels == 2 ? c.stereoFlags : c.monoFlags) << c.name;
        for (size_t ch = 0; ch < buffers.in.size(); ++ch) {
            // The shift is done before the mask, so this picks the channel's own bit: flags of 2
            // skip channel 1 and leave channel 0 to the module.
            const bool skipped = (c.inputFlags >> ch & 1) != 0;
            const std::vector<float> want = skipped ? signedZerosOf(buffers.in[ch]) : moduleOutput(buffers.in[ch], 0.5f);
            EXPECT_EQ(firstDifference(buffers.out[ch], want), -1) << c.name << ", channel " << ch;
        }
    }
    // No input at all: silence, flagged.
    plugin.inputSilenceFlags = 0;
    Buffers buffers(shape.channels, 300);
    float* noInputs[2] = {nullptr, nullptr};
    // Channels without input get zeros, so their flags have to be set although the host flagged
    // nothing: bit 0 for mono, bits 0 and 1 for stereo.
    ASSERT_EQ(plugin.process(noInputs, buffers.outputs(), 300), kOk);
    EXPECT_EQ(plugin.lastSilenceFlags, shape.channels == 2 ? 3u : 1u);
}

// The left input flagged silent, the right not, in every sharing of buffers
// a host may make, with a threshold change inside: the left gets its zeros,
// the right the module's samples.
TEST(Vst3Silence, AFlaggedChannelSkipsTheModuleInEverySharingOfBuffers) {
    Vst3File file;
    for (const Sharing& c : kSharings) {
        // The mono class comes first and the stereo class second, so the channel count less one is
        // the index.
        Plugin plugin(file, kClasses[c.channels - 1]);
        ASSERT_TRUE(plugin.ok());
        ASSERT_TRUE(plugin.activate());
        const uint32_t frames = 600;
        Buffers buffers(c.channels, frames);
        // Copied before the run, because a shared buffer is overwritten by the output and the
        // expected samples must come from the input as it was.
        const std::vector<std::vector<float>> original = buffers.in;
        float* outputs[2] = {buffers.outputPointers[0], buffers.outputPointers[1]};
        for (int ch = 0; ch < c.channels; ++ch) {
            // A source of 0 or 1 makes this output the input buffer of that channel, its own or
            // the other one; a negative source keeps the separate output buffer.
            if (c.source[ch] >= 0) outputs[ch] = buffers.inputPointers[c.source[ch]];
        }
        ParameterChanges changes;
        changes.add(frames / 2, positionOf(0.25));
        plugin.inputSilenceFlags = 1;
        ASSERT_EQ(plugin.process(buffers.inputs(), outputs, frames, &changes), kOk) << c.name;
        EXPECT_EQ(plugin.lastSilenceFlags, 1u) << c.name;
        // Read through the pointer that was passed and not from buffers.out, since with sharing
        // the result lies in an input buffer.
        const std::vector<float> left(outputs[0], outputs[0] + frames);
        EXPECT_EQ(firstDifference(left, signedZerosOf(original[0])), -1) << c.name;
        if (c.channels == 2) {
            const std::vector<float> right(outputs[1], outputs[1] + frames);
            const std::vector<float> want = moduleOutput(original[1], {{0, frames / 2, 0.5f}, {frames / 2, frames, 0.25f}});
            EXPECT_EQ(firstDifference(right, want), -1) << c.name;
        }
    }
}

TEST(Vst3Sharing, InPlaceAndCrossedBuffersGiveTheModulesSamples) {
    Vst3File file;
    for (const Sharing& c : kSharings) {
        // With 1 frame the split falls at 0, so the first stretch is empty and the single frame
        // runs at 0.25. With 255 it falls at 127, which leaves two stretches of unequal and
        // odd-sized length to be run.
        for (uint32_t frames : {1u, 255u, 1000u}) {
            Plugin plugin(file, kClasses[c.channels - 1]);
            ASSERT_TRUE(plugin.ok());
            ASSERT_TRUE(plugin.activate());
            Buffers buffers(c.channels, frames);
            const std::vector<std::vector<float>> original = buffers.in;
            float* outputs[2] = {buffers.outputPointers[0], buffers.outputPointers[1]};
            for (int ch = 0; ch < c.channels; ++ch) {
                if (c.source[ch] >= 0) outputs[ch] = buffers.inputPointers[c.source[ch]];
            }
            ParameterChanges changes;
            changes.add(frames / 2, positionOf(0.25));  // a split inside, too
            plugin.process(buffers.inputs(), outputs, frames, &changes);
            for (int ch = 0; ch < c.channels; ++ch) {
                const std::vector<float> want =
                    moduleOutput(original[static_cast<size_t>(ch)], {{0, frames / 2, 0.5f}, {frames / 2, frames, 0.25f}});
                // With crossed buffers, writing one channel's output destroys the other channel's
                // input. This comparison with the saved originals fails if the plug-in reads an
                // input after overwriting it.
                const std::vector<float> got(outputs[ch], outputs[ch] + frames);
                EXPECT_EQ(firstDifference(got, want), -1) << c.name << ", channel " << ch << ", " << frames << " frames";
            }
        }
    }
}

}  // namespace
}  // namespace vst3_test
