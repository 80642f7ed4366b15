/*
 * Asks a loaded module library to describe itself and copies the answers into plain structs. The
 * properties of module 0 are read first, then an instance is created just to list its pins, and it
 * lives only until readModuleFacts returns. The two name functions turn the numeric codes stored
 * in those facts into words for display.
 */
#include "module_facts.h"

#include "errors.h"
#include "host_instance.h"

namespace vorlix_tool {

namespace w = vorlix_host::wire;

namespace {

// A std::string must not be built from a null pointer, and the library may leave text fields null.
std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Pins are asked for from index 0 up until the module refuses; the cap only
// guards against a module that never does.
constexpr int32_t kMaxPins = 256;

}  // namespace

ModuleFacts readModuleFacts(const vorlix_host::ModuleLibrary& library) {
    ModuleFacts facts;
    vorlix_host::WireModuleInfo info{};
    // A result of 0 is the library's refusal, not success.
    if (library.getModuleProperties(0, &info) == 0)
        throw ToolError(library.path() + " describes no module at index 0");
    facts.name = textOrEmpty(info.name);
    facts.id = textOrEmpty(info.id);
    facts.about = textOrEmpty(info.about);
    facts.interfaceVersion = info.interfaceVersion;

    vorlix_host::HostInstance instance(library);
    if (!instance.create()) throw ToolError(library.path() + " makes no instance of module 0");
    for (int32_t index = 0; index < kMaxPins; ++index) {
        vorlix_host::WirePinInfo pin{};
        // The first refused index ends the list, so pins behind a gap would not be seen.
        if (!instance.pinInfo(index, pin)) break;
        PinFacts entry;
        entry.index = index;
        entry.name = textOrEmpty(pin.name);
        entry.direction = pin.direction;
        entry.dataType = pin.dataType;
        // Kept apart from the text because a null default and an empty one both become "" in
        // defaultText.
        entry.hasDefault = pin.defaultText != nullptr;
        entry.defaultText = textOrEmpty(pin.defaultText);
        entry.hasVariable = pin.variable != nullptr;
        facts.pins.push_back(entry);
    }
    return facts;
}

std::string directionName(int32_t direction) {
    switch (direction) {
        case w::PIN_IN: return "in";
        case w::PIN_OUT: return "out";
        // A code outside the known ones stays visible: 7 reads "direction 7".
        default: return "direction " + std::to_string(direction);
    }
}

std::string dataTypeName(int32_t dataType) {
    switch (dataType) {
        case w::PIN_TYPE_INT16: return "int16";
        case w::PIN_TYPE_BYTE: return "byte";
        case w::PIN_TYPE_AUDIO: return "audio";
        case w::PIN_TYPE_FLOAT: return "float";
        case w::PIN_TYPE_INT32: return "int32";
        default: return "type " + std::to_string(dataType);
    }
}

}  // namespace vorlix_tool
