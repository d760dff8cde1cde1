// The trusted native code a mod package may name: plugins (by a plugin entry of its
// manifest) and built-in resolvers (by a resolver written "builtin:<id>"). A package
// cannot carry code of its own; these registries map the ids to functions the program
// contains. Registration happens during static initialisation; nothing is locked.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "runtime/mods/mod_plugin_api.h"
#include "runtime/mods/mod_records.h"

namespace DUREzavorV4 {

struct RegisteredPlugin {
    PsxModPluginFn activation = nullptr;  // once, when the plan is applied
    PsxModPluginFn vblank = nullptr;      // at every vertical blank while the plan is active
};

using ModBuiltinResolver =
    std::function<bool(const ModPackage& package, const ModSelection& selection,
                       const ModBuiltinResolverContext& context, std::vector<ModResolution::Write>& writes,
                       std::vector<std::string>& errors)>;

std::map<std::string, RegisteredPlugin>& registered_plugins();
std::map<std::string, ModBuiltinResolver>& builtin_resolvers();

// Refused (false) for an id that breaks the identifier rule, a null function, or a
// member already set; a refusal never replaces what is stored.
bool mod_register_activation_plugin(const std::string& id, PsxModPluginFn function);
bool mod_register_vblank_plugin(const std::string& id, PsxModPluginFn function);

// The id has an entry with at least one function.
bool mod_plugin_registered(const std::string& id);

// Calls the function when there is one; nothing otherwise.
void mod_invoke_activation_plugin(const std::string& id);
void mod_invoke_vblank_plugin(const std::string& id);

bool mod_register_builtin_resolver(const std::string& id, ModBuiltinResolver resolver);

// For tests only: the program never empties its registries.
void mod_clear_plugins_for_tests();
void mod_clear_builtin_resolvers_for_tests();
void mod_clear_function_entry_plugins_for_tests();

} // namespace DUREzavorV4
