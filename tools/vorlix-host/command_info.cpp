// vorlix-host info: what the module says about itself, and what the library
// file exports.
#include <cstdio>
#include <string>

#include "commands.h"
#include "options.h"
#include "exported_names.h"
#include "library_path.h"
#include "module_facts.h"

namespace vorlix_tool {

int runInfo(const Options& options) {
    if (!options.positional().empty()) throw UsageError("info takes no arguments");
    vorlix_host::ModuleLibrary library;
    loadLibrary(options, library);
    const ModuleFacts facts = readModuleFacts(library);

    std::printf("tool       vorlix-host %s\n", VORLIX_VERSION);
    std::printf("library    %s\n", library.path().c_str());
    std::printf("name       %s\n", facts.name.c_str());
    std::printf("id         %s\n", facts.id.c_str());
    std::printf("interface  %d\n", facts.interfaceVersion);
    std::printf("about");
    std::string line;
    bool first = true;
    // Ends one line of the about text. The first follows the five letters of "about" with six
    // spaces and later ones get eleven, so the text lines up with the values above at column 11.
    auto flush = [&] {
        std::printf("%s%s\n", first ? "      " : "           ", line.c_str());
        first = false;
        line.clear();
    };
    for (char c : facts.about) {
        if (c == '\n') flush();
        else line.push_back(c);
    }
    // The loop prints a line on meeting its newline, so the text after the last newline is still
    // waiting here. With an empty about text this call also ends the "about" line itself.
    flush();

    std::printf("pins\n");
    for (const PinFacts& pin : facts.pins) {
        // The quotes tell a default that is an empty text, shown as "", from a pin with no
        // default.
        const std::string defaultText = pin.hasDefault ? "\"" + pin.defaultText + "\"" : "(none)";
        std::printf("  %-3d %-10s %-4s %-7s default %s\n", pin.index, pin.name.c_str(),
                    directionName(pin.direction).c_str(), dataTypeName(pin.dataType).c_str(),
                    defaultText.c_str());
    }

    std::vector<std::string> names;
    std::string error;
    // Unreadable exports are reported in place of the names and the exit status stays 0.
    if (vorlix_host::readExportedNames(library.file(), names, error)) {
        std::printf("exports   ");
        for (const std::string& name : names) std::printf(" %s", name.c_str());
        std::printf("\n");
    } else {
        std::printf("exports    (unreadable: %s)\n", error.c_str());
    }
    return 0;
}

}  // namespace vorlix_tool
