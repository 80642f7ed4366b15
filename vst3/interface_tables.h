// The tables through which a VST3 host calls the plug-in: each is
// travesty's *_cpp struct of an interface (v3_component_cpp: v3_funknown's
// three slots, then the plugin base's and the component's), filled slot by
// slot, by name.
//
// A slot is named by its member, Slot<&v3_component::set_state>, and an
// object implements it as the overload on(Slot<&v3_component::set_state>,
// ...) that takes the slot's arguments after `self`. The function a table
// holds for a slot finds the object behind `self` (Object::of) and calls
// that overload, so each slot runs the code that names it, wherever the
// slot stands in its list: a slot with no overload does not compile, nor do
// two overloads for one slot, nor a list that leaves out a slot of its part
// or names one twice.
#pragma once

#include <type_traits>

#include "travesty/audio_processor.h"
#include "travesty/component.h"
#include "travesty/edit_controller.h"
#include "travesty/factory.h"

namespace vorlix_vst3 {

template <auto member>
struct Slot {};

// The function a table holds for `member`.
template <class Object, auto member, class Type = decltype(member)>
struct SlotEntry;

template <class Object, auto member, class Part, class Result, class... Args>
struct SlotEntry<Object, member, Result (V3_API* Part::*)(void*, Args...)> {
    static Result V3_API call(void* self, Args... args) { return Object::of(self).on(Slot<member>{}, args...); }
};

template <auto a, auto b>
constexpr bool sameSlot() {
    if constexpr (std::is_same_v<decltype(a), decltype(b)>) {
        return a == b;
    } else {
        return false;
    }
}

template <auto... members>
struct EachOnce : std::true_type {};
template <auto first, auto... rest>
struct EachOnce<first, rest...>
    : std::bool_constant<(!sameSlot<first, rest>() && ...) && EachOnce<rest...>::value> {};

// One part of a table (v3_funknown, or a struct of an interface's own
// slots): `members` are all of its slots, each once, in any order.
template <class Object, auto... members, class Part>
constexpr void fill(Part& part) {
    static_assert(sizeof...(members) * sizeof(void*) == sizeof(Part), "the list names every slot of its part");
    static_assert(EachOnce<members...>::value, "the list names each slot once");
    ((part.*members = &SlotEntry<Object, members>::call), ...);
}

template <class Object>
constexpr void fillUnknown(v3_funknown& part) {
    fill<Object, &v3_funknown::query_interface, &v3_funknown::ref, &v3_funknown::unref>(part);
}

template <class Object>
constexpr void fillPluginBase(v3_plugin_base& part) {
    fill<Object, &v3_plugin_base::initialize, &v3_plugin_base::terminate>(part);
}

// ---------------------------------------------------- the instance's tables --
template <class Object>
constexpr v3_component_cpp componentTable() {
    v3_component_cpp table{};
    fillUnknown<Object>(table);
    fillPluginBase<Object>(table.base);
    fill<Object, &v3_component::get_controller_class_id, &v3_component::set_io_mode, &v3_component::get_bus_count,
         &v3_component::get_bus_info, &v3_component::get_routing_info, &v3_component::activate_bus,
         &v3_component::set_active, &v3_component::set_state, &v3_component::get_state>(table.comp);
    return table;
}

template <class Object>
constexpr v3_audio_processor_cpp processorTable() {
    v3_audio_processor_cpp table{};
    fillUnknown<Object>(table);
    fill<Object, &v3_audio_processor::set_bus_arrangements, &v3_audio_processor::get_bus_arrangement,
         &v3_audio_processor::can_process_sample_size, &v3_audio_processor::get_latency_samples,
         &v3_audio_processor::setup_processing, &v3_audio_processor::set_processing, &v3_audio_processor::process,
         &v3_audio_processor::get_tail_samples>(table.proc);
    return table;
}

template <class Object>
constexpr v3_edit_controller_cpp controllerTable() {
    v3_edit_controller_cpp table{};
    fillUnknown<Object>(table);
    fillPluginBase<Object>(table.base);
    fill<Object, &v3_edit_controller::set_component_state, &v3_edit_controller::set_state,
         &v3_edit_controller::get_state, &v3_edit_controller::get_parameter_count,
         &v3_edit_controller::get_parameter_info, &v3_edit_controller::get_parameter_string_for_value,
         &v3_edit_controller::get_parameter_value_for_string, &v3_edit_controller::normalised_parameter_to_plain,
         &v3_edit_controller::plain_parameter_to_normalised, &v3_edit_controller::get_parameter_normalised,
         &v3_edit_controller::set_parameter_normalised, &v3_edit_controller::set_component_handler,
         &v3_edit_controller::create_view>(table.ctrl);
    return table;
}

template <class Object>
constexpr v3_process_context_requirements_cpp requirementsTable() {
    v3_process_context_requirements_cpp table{};
    fillUnknown<Object>(table);
    fill<Object, &v3_process_context_requirements::get_process_context_requirements>(table.req);
    return table;
}

// ------------------------------------------------------ the factory's table --
template <class Object>
constexpr v3_plugin_factory_cpp factoryTable() {
    v3_plugin_factory_cpp table{};
    fillUnknown<Object>(table);
    fill<Object, &v3_plugin_factory::get_factory_info, &v3_plugin_factory::num_classes,
         &v3_plugin_factory::get_class_info, &v3_plugin_factory::create_instance>(table.v1);
    fill<Object, &v3_plugin_factory_2::get_class_info_2>(table.v2);
    fill<Object, &v3_plugin_factory_3::get_class_info_utf16, &v3_plugin_factory_3::set_host_context>(table.v3);
    return table;
}

}  // namespace vorlix_vst3
