// The plug-in's exports, GetPluginFactory and the module entry and exit a
// host calls around it, and the factory they hand out: the mono and the
// stereo class, described in all three generations of class info, and an
// instance of either made on request (vst3_instance.h). The factory is one
// static object, its table filled by name (interface_tables.h). The class
// ids live in class_ids.h, the version comes from vst3/CMakeLists.txt.
#include <cstring>
#include <type_traits>

#include "class_ids.h"
#include "fixed_text.h"
#include "interface_tables.h"
#include "vst3_instance.h"
#include "vst3_saturator.h"

#if defined(_WIN32)
#define VORLIX_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define VORLIX_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace vorlix_vst3 {
namespace {

// Who makes the plug-in and where to find them, as the module's about text
// and the LV2 bundle say it.
constexpr const char* kVendor = "The Vorlix authors";
constexpr const char* kUrl = "https://vorlix.example";
constexpr const char* kEmail = "mailto:vorlix@example.org";
constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kSubCategories = "Fx|Distortion";
constexpr const char* kSdkVersion = "VST 3.7.4";
constexpr int32_t kManyInstances = 0x7FFFFFFF;
constexpr int32_t kFactoryUnicode = 0x10;

struct ClassDescription {
    const uint8_t* id;
    const char* name;
    int channels;
};

const ClassDescription kClasses[] = {
    {kMonoClassId, "qz:Vorlix", 1},
    {kStereoClassId, "qz:Vorlix Stereo", 2},
};
constexpr int32_t kClassCount = sizeof kClasses / sizeof kClasses[0];

using vorlix_adapter::copyText;

// The three generations of class info share their fields; the later two add
// the same four, in 8-bit or in UTF-16 text.
template <typename Info>
v3_result describeClass(int32_t index, Info* info) {
    if (info == nullptr || index < 0 || index >= kClassCount) return kInvalidArgument;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->class_id, kClasses[index].id, sizeof(v3_tuid));
    info->cardinality = kManyInstances;
    copyText(info->category, kCategory);
    copyText(info->name, kClasses[index].name);
    if constexpr (!std::is_same_v<Info, v3_class_info>) {
        copyText(info->sub_categories, kSubCategories);
        copyText(info->vendor, kVendor);
        copyText(info->version, VORLIX_VERSION);
        copyText(info->sdk_version, kSdkVersion);
    }
    return kResultOk;
}

struct Factory;
extern Factory gFactory;

struct Factory {
    const v3_plugin_factory_cpp* table;

    static Factory& of(void*) { return gFactory; }

    // ------------------------------------------------------------ funknown --
    v3_result on(Slot<&v3_funknown::query_interface>, const v3_tuid iid, void** object) {
        if (object == nullptr) return kInvalidArgument;
        if (v3_tuid_match(iid, v3_funknown_iid) || v3_tuid_match(iid, v3_plugin_factory_iid) ||
            v3_tuid_match(iid, v3_plugin_factory_2_iid) || v3_tuid_match(iid, v3_plugin_factory_3_iid)) {
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // One static object: counting its references means nothing.
    uint32_t on(Slot<&v3_funknown::ref>) { return 1; }
    uint32_t on(Slot<&v3_funknown::unref>) { return 1; }

    // ----------------------------------------------------------- factory --
    v3_result on(Slot<&v3_plugin_factory::get_factory_info>, v3_factory_info* info) {
        if (info == nullptr) return kInvalidArgument;
        std::memset(info, 0, sizeof *info);
        copyText(info->vendor, kVendor);
        copyText(info->url, kUrl);
        copyText(info->email, kEmail);
        info->flags = kFactoryUnicode;
        return kResultOk;
    }
    int32_t on(Slot<&v3_plugin_factory::num_classes>) { return kClassCount; }
    v3_result on(Slot<&v3_plugin_factory::get_class_info>, int32_t index, v3_class_info* info) {
        return describeClass(index, info);
    }
    v3_result on(Slot<&v3_plugin_factory::create_instance>, const v3_tuid classId, const v3_tuid iid,
                 void** object) {
        if (object == nullptr) return kInvalidArgument;
        *object = nullptr;
        if (classId == nullptr || iid == nullptr) return kInvalidArgument;
        for (const ClassDescription& description : kClasses) {
            if (v3_tuid_match(classId, description.id)) return makeInstance(description.channels, iid, object);
        }
        return kNoInterface;
    }

    // -------------------------------------------------------- factory 2, 3 --
    v3_result on(Slot<&v3_plugin_factory_2::get_class_info_2>, int32_t index, v3_class_info_2* info) {
        return describeClass(index, info);
    }
    v3_result on(Slot<&v3_plugin_factory_3::get_class_info_utf16>, int32_t index, v3_class_info_3* info) {
        return describeClass(index, info);
    }
    v3_result on(Slot<&v3_plugin_factory_3::set_host_context>, v3_funknown**) { return kResultOk; }
};

constexpr v3_plugin_factory_cpp kFactoryTable = factoryTable<Factory>();

Factory gFactory = {&kFactoryTable};

}  // namespace
}  // namespace vorlix_vst3

// The plug-in's entry. Declared without V3_API: with no arguments the
// Windows x86 __stdcall and the plain C convention are the same call, and the
// name stays undecorated for GetProcAddress.
VORLIX_VST3_EXPORT void* GetPluginFactory() { return &vorlix_vst3::gFactory; }

#if defined(_WIN32)
// Nothing to set up or tear down: the factory is static data.
VORLIX_VST3_EXPORT bool InitDll() { return true; }
VORLIX_VST3_EXPORT bool ExitDll() { return true; }
#else
// What Linux hosts call right after loading the file and before freeing it.
VORLIX_VST3_EXPORT bool ModuleEntry(void*) { return true; }
VORLIX_VST3_EXPORT bool ModuleExit() { return true; }
#endif
