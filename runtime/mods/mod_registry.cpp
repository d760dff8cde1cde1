/*
 * Keeps two process-wide maps from ids to native functions, one for plugins and one for resolvers,
 * and registers, looks up and calls through them. Both plugin kinds share one entry per id and go
 * through the same two helpers, which are told by a member pointer which slot to use. The first
 * registration of a slot wins until the map is cleared. The C functions at the end wrap the plugin
 * registrations.
 */
#include "runtime/mods/mod_registry.h"

namespace DUREzavorV4 {

namespace {

bool register_member(const std::string& id, PsxModPluginFn function, PsxModPluginFn RegisteredPlugin::*member)
{
    if (!valid_id(id) || !function)
        return false;
    // operator[] may create the entry here; the checks above come first so that a refused call
    // leaves no empty entry behind.
    RegisteredPlugin& entry = registered_plugins()[id];
    if (entry.*member)
        return false;
    entry.*member = function;
    return true;
}

void invoke_member(const std::string& id, PsxModPluginFn RegisteredPlugin::*member)
{
    const auto& plugins = registered_plugins();
    const auto found = plugins.find(id);
    if (found != plugins.end() && found->second.*member)
        (found->second.*member)();
}

} // namespace

std::map<std::string, RegisteredPlugin>& registered_plugins()
{
    // Function-local, so the map is built on first use and can be filled from another file's
    // static initialiser.
    static std::map<std::string, RegisteredPlugin> s_plugins;
    return s_plugins;
}

std::map<std::string, ModBuiltinResolver>& builtin_resolvers()
{
    static std::map<std::string, ModBuiltinResolver> s_resolvers;
    return s_resolvers;
}

bool mod_register_activation_plugin(const std::string& id, PsxModPluginFn function)
{
    return register_member(id, function, &RegisteredPlugin::activation);
}

bool mod_register_vblank_plugin(const std::string& id, PsxModPluginFn function)
{
    return register_member(id, function, &RegisteredPlugin::vblank);
}

bool mod_plugin_registered(const std::string& id)
{
    const auto& plugins = registered_plugins();
    const auto found = plugins.find(id);
    return found != plugins.end() && (found->second.activation || found->second.vblank);
}

void mod_invoke_activation_plugin(const std::string& id)
{
    invoke_member(id, &RegisteredPlugin::activation);
}

void mod_invoke_vblank_plugin(const std::string& id)
{
    invoke_member(id, &RegisteredPlugin::vblank);
}

bool mod_register_builtin_resolver(const std::string& id, ModBuiltinResolver resolver)
{
    if (!valid_id(id) || !resolver)
        return false;
    return builtin_resolvers().emplace(id, std::move(resolver)).second;
}

void mod_clear_plugins_for_tests()
{
    registered_plugins().clear();
}

void mod_clear_builtin_resolvers_for_tests()
{
    builtin_resolvers().clear();
}

} // namespace DUREzavorV4

extern "C" int psx_mod_register_activation_plugin(const char* id, PsxModPluginFn function)
{
    // Null is caught before it would be turned into a std::string.
    return id && DUREzavorV4::mod_register_activation_plugin(id, function) ? 1 : 0;
}

extern "C" int psx_mod_register_vblank_plugin(const char* id, PsxModPluginFn function)
{
    return id && DUREzavorV4::mod_register_vblank_plugin(id, function) ? 1 : 0;
}
