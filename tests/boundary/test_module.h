// The test module library: an instance of it plus its extra exports.
#pragma once

#include <string>
#include <vector>

#include "boundary_support.h"
#include "pin_test_module_api.h"

namespace boundary {

// The host instance is created by its member initializer before the constructor body looks up the
// exports. The pin list is not reset here, so a test calls `describe` before it opens the host.
struct TestModule {
    TestModule() {
        setPins = exported<TestSetPins>(pinTestLibrary(), "testSetPins");
        tableSize = exported<TestTableSize>(pinTestLibrary(), "testTableSize");
        pinRecord = exported<TestPinRecord>(pinTestLibrary(), "testPinRecord");
        variable = exported<TestVariable>(pinTestLibrary(), "testVariable");
        journal = exported<TestJournal>(pinTestLibrary(), "testJournal");
        clearJournal = exported<TestClearJournal>(pinTestLibrary(), "testClearJournal");
        setStateOverwrite = exported<TestSetStateOverwrite>(pinTestLibrary(), "testSetStateOverwrite");
        routine = exported<TestRoutine>(pinTestLibrary(), "testRoutine");
        // Neither reset takes an object: this state belongs to the library, not to one instance,
        // and would otherwise carry over from an earlier test.
        setStateOverwrite(0);
        clearJournal();
    }

    void describe(const std::vector<TestPinSpec>& pins) {
        setPins(pins.data(), static_cast<int32_t>(pins.size()));
    }
    // The text is copied before the clear, and each call returns only what was logged since the
    // last one.
    std::string takeJournal() {
        std::string text = journal();
        clearJournal();
        return text;
    }
    TestPinView view(int32_t position) {
        TestPinView v{};
        // EXPECT instead of ASSERT, because GoogleTest's fatal checks need a function returning
        // void. On failure the caller goes on with the zeroed view.
        EXPECT_EQ(pinRecord(host.record()->object, position, &v), 1) << "no record at " << position;
        return v;
    }

    HostInstance host{pinTestLibrary()};
    TestSetPins setPins;
    TestTableSize tableSize;
    TestPinRecord pinRecord;
    TestVariable variable;
    TestJournal journal;
    TestClearJournal clearJournal;
    TestSetStateOverwrite setStateOverwrite;
    TestRoutine routine;
};

}  // namespace boundary
