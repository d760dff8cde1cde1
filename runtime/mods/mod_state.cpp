// state.toml: the user's selection on disk. Read with the TOML library, written by hand
// (format version 2; versions 1 and 2 are read) through the atomic file writer.
#include <system_error>

#include "runtime/config/config_toml.h"
#include "runtime/mods/mod_files.h"
#include "runtime/mods/mod_packages.h"
#include "runtime/platform/host_files.h"

namespace fs = std::filesystem;

namespace DUREzavorV4 {

namespace {

// Whether TOML accepts the key without quotes. The explicit ASCII ranges do not depend on the
// locale and turn down the bytes of UTF-8 text; an empty key needs quotes as well.
bool bare_key(const std::string& key)
{
    if (key.empty())
        return false;
    for (char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// Quoting keeps a key in one piece: written bare, a.b would be read as key b inside a table a.
std::string key_text(const std::string& key)
{
    return bare_key(key) ? key : quote_toml(key);
}

// Appends one sub-table of the latest [[package]] or [[feature]] entry. An empty map writes
// nothing, not even the header, which read_values takes as no entries.
void write_table(std::string& out, const char* header, const std::map<std::string, std::string>& entries)
{
    if (entries.empty())
        return;
    out += header;
    out += '\n';
    for (const auto& [key, value] : entries)
        out += key_text(key) + " = " + quote_toml(value) + "\n";
}

// Brings a hand-edited value to the text form options are held in: true becomes "true" and 3
// becomes "3", just as if they had been quoted. Floats, dates, arrays and tables throw with the
// caller's message.
std::string scalar_text(const toml::value& value, const char* message)
{
    if (value.is_string())
        return value.as_string().str;
    if (value.is_boolean())
        return value.as_boolean() ? "true" : "false";
    if (value.is_integer())
        return std::to_string(value.as_integer());
    throw std::runtime_error(message);
}

void read_values(const toml::value& table, std::map<std::string, std::string>& out, const char* message)
{
    if (!table.contains("values"))
        return;
    for (const auto& [key, value] : toml::find(table, "values").as_table())
        out[key] = scalar_text(value, message);
}

// A selection file that cannot be used is kept under a name of its own, so that nothing
// saved later can take its place; the first free "state.toml.bad", "state.toml.bad.2"...
std::string move_aside(const fs::path& path)
{
    // The names run from .bad through .bad.2 to .bad.100. Only a name already taken leads to the
    // next number; another error ends the search at once. The returned text starts with a blank
    // because load_state appends it to its own message.
    for (int n = 1; n <= 100; ++n) {
        fs::path bad = path;
        bad += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
        std::error_code ec;
        if (rename_no_replace(path, bad, ec))
            return " (the file was moved to " + bad.string() + ")";
        if (ec != std::errc::file_exists)
            return " (the file could not be moved aside: " + ec.message() + ")";
    }
    return " (the file could not be moved aside: too many earlier copies)";
}

} // namespace

std::string quote_toml(const std::string& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : text) {
        // Compared as unsigned, so that UTF-8 bytes from 0x80 up, negative where char is signed,
        // are not mistaken for control characters.
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            // TOML forbids the other control characters (tab aside) in a basic string; a
            // raw one would make the whole file unreadable, so it goes as an escape.
            if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
                out += "\\u00";
                out += kDigits[byte >> 4];
                out += kDigits[byte & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

// Builds the whole text in memory first and hands it to the atomic writer in one call, so a
// failure before that point leaves the old state file untouched.
bool ModPackageManager::save_state(std::string* error) const
{
    std::error_code ec;
    fs::create_directories(root, ec);
    if (ec) {
        if (error)
            *error = "cannot create mods directory: " + ec.message();
        return false;
    }
    std::string out = "format_version = 2\n";
    // A package gets its entry even when it is not found among the installed ones, so its chosen
    // version outlives a missing package. An empty version is left out and loads as empty again.
    for (const auto& [id, selection] : selections) {
        out += "\n[[package]]\nid = " + quote_toml(id) + "\n";
        if (!selection.version.empty())
            out += "version = " + quote_toml(selection.version) + "\n";
        // Package-level state means something only for a legacy package that is there.
        const ModPackage* package = find_selected(packages, id, selection);
        if (package && is_legacy_package(*package)) {
            // The flag has to precede [package.values]: after that header it would be read as one
            // of the values.
            out += std::string("enabled = ") + (selection.enabled ? "true" : "false") + "\n";
            write_table(out, "[package.values]", selection.options);
        }
    }
    for (const auto& [id, selection] : selections) {
        const ModPackage* package = find_selected(packages, id, selection);
        for (const auto& [feature_id, feature] : selection.features) {
            // A feature the user never switched takes the default its package declares; without
            // the package or the declaration the stored flag is used. The result is written out
            // explicitly, so load_state later sees it as set: a default of true is saved as
            // enabled = true and no longer follows the manifest.
            bool enabled = feature.enabled;
            if (!feature.enabled_set && package)
                if (const ModFeature* declared = find_feature(*package, feature_id))
                    enabled = declared->default_enabled;
            out += "\n[[feature]]\npackage_id = " + quote_toml(id) + "\nid = " + quote_toml(feature_id) +
                   "\nenabled = " + (enabled ? "true" : "false") + "\n";
            write_table(out, "[feature.values]", feature.options);
            write_table(out, "[feature.resources]", feature.resources);
        }
    }
    std::string reason;
    if (!host_write_file_atomic(root / "state.toml", out, &reason)) {
        if (error)
            *error = "cannot publish state: " + reason;
        return false;
    }
    return true;
}

// Replaces the selection in memory with the one on disk. A missing file is a success with an empty
// selection, as on a first run.
bool ModPackageManager::load_state(std::string* error)
{
    selections.clear();
    const fs::path path = root / "state.toml";
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A missing file may be reported as an error too, so that one code is let through to the
    // existence test below.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        if (error)
            *error = path.string() + ": " + ec.message();
        return false;
    }
    if (!fs::exists(status))
        return true;

    // Separates a file that could not be read from one whose content is unusable. Only the second
    // is moved aside; a file that merely failed to open may be intact and stays where it is.
    bool content_read = false;
    try {
        toml::value root_table;
        try {
            root_table = config_detail::read_toml_file(path);
        } catch (const config_detail::TomlSyntaxError&) {
            // A syntax error proves that the text was read, so the flag is set before the outer
            // handler gets the exception.
            content_read = true;
            throw;
        }
        content_read = true;
        const int64_t format_version = toml::find<int64_t>(root_table, "format_version");
        // An unknown version, say 3, counts as unusable content: the file is moved aside rather
        // than left for the next save to replace.
        if (format_version != 1 && format_version != 2)
            throw std::runtime_error("unsupported state format_version");
        if (root_table.contains("package")) {
            for (const toml::value& table : root_table.at("package").as_array()) {
                const std::string id = toml::find<std::string>(table, "id");
                if (!valid_id(id))
                    throw std::runtime_error("invalid state package id");
                ModSelection selection;
                // An enabled or version entry of the wrong type is skipped and the default kept,
                // while a bad option value throws.
                if (table.contains("enabled") && table.at("enabled").is_boolean())
                    selection.enabled = table.at("enabled").as_boolean();
                if (table.contains("version") && table.at("version").is_string())
                    selection.version = table.at("version").as_string().str;
                read_values(table, selection.options, "state option values must be scalar");
                // This replaces the whole selection, features included, so packages must be read
                // before the features below are added. Of two entries with one id the later wins.
                selections[id] = std::move(selection);
            }
        }
        // In a version 1 file feature tables are ignored.
        if (format_version == 2 && root_table.contains("feature")) {
            for (const toml::value& table : root_table.at("feature").as_array()) {
                const std::string package_id = toml::find<std::string>(table, "package_id");
                const std::string feature_id = toml::find<std::string>(table, "id");
                if (!valid_id(package_id) || !valid_id(feature_id))
                    throw std::runtime_error("invalid state feature identity");
                ModFeatureSelection feature;
                // Unlike a package's flag, this one is required: a missing or non-boolean value
                // throws.
                feature.enabled = toml::find<bool>(table, "enabled");
                feature.enabled_set = true;
                read_values(table, feature.options, "state feature option values must be scalar");
                if (table.contains("resources")) {
                    for (const auto& [key, value] : toml::find(table, "resources").as_table()) {
                        if (!valid_id(key))
                            throw std::runtime_error("invalid state feature resource id");
                        if (!value.is_string())
                            throw std::runtime_error("state feature resource paths must be strings");
                        feature.resources[key] = value.as_string().str;
                    }
                }
                // Creates the package's selection if no [[package]] entry named it; a repeated
                // feature replaces the earlier one.
                selections[package_id].features[feature_id] = std::move(feature);
            }
        }
        return true;
    } catch (const std::exception& e) {
        std::string message = path.string() + ": " + e.what();
        if (content_read)
            message += move_aside(path);
        if (error)
            *error = std::move(message);
        return false;
    }
}

} // namespace DUREzavorV4
