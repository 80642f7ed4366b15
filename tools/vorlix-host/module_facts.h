// What a module library says about itself through its own entry points:
// its properties and, from one fresh instance, its pins as OP_PIN_INFO
// describes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module_library.h"

namespace vorlix_tool {

struct PinFacts {
    int32_t index = 0;  // the describe index
    std::string name;
    int32_t direction = 0;
    int32_t dataType = 0;
    bool hasDefault = false;  // defaultText written
    std::string defaultText;
    bool hasVariable = false;
};

struct ModuleFacts {
    std::string name;
    std::string id;
    std::string about;
    int32_t interfaceVersion = 0;
    std::vector<PinFacts> pins;
};

// Throws ToolError when the library refuses module index 0 or makes no
// instance.
ModuleFacts readModuleFacts(const vorlix_host::ModuleLibrary& library);

std::string directionName(int32_t direction);
std::string dataTypeName(int32_t dataType);

}  // namespace vorlix_tool
