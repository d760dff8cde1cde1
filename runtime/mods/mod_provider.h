/* The mod provider: the table of callbacks and the fixed-size records through which the
   launcher lists mod packages, versions, features, options, choices, resources and
   diagnostics, edits the selection, installs archives and commits the plan. The launcher
   is a C library that knows nothing of packages: it reaches them only through this table,
   which the mod runtime serves, so the layout is fixed (sizes and offsets are checked
   below). The table is the mods' own (the launcher above includes it from here). Text fields hold NUL-terminated UTF-8 cut to fit; whatever a getter does not
   fill reads as zero. Every callback takes the table's `user` value first; ids and texts
   passed in are NUL-terminated UTF-8; a getter returns 1 when it filled the record and 0
   for a missing argument, a negative index or no match (the record is then untouched). */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TavrixLauncherCModAuthorLink {
    char name[64];
    char url[256];
} TavrixLauncherCModAuthorLink;

typedef struct TavrixLauncherCModPackage {
    char id[96];
    char version[32];
    char name[128];
    char author[96];
    TavrixLauncherCModAuthorLink author_links[8];
    int32_t author_link_count;
    char description[512];
    char license[64];
    char source_name[128];
    char source_url[256];
    char reserved_text[256];
    uint32_t enabled;       /* some feature of the selected version is enabled */
    uint32_t option_count;  /* options of the selected version, all features */
    uint32_t disabled;      /* the complement of enabled */
    uint32_t reserved;
} TavrixLauncherCModPackage;

typedef struct TavrixLauncherCModVersion {
    char version[32];
    uint32_t selected;  /* the selected version */
    uint32_t disabled;  /* 0 only for the selected version while one of its features is on */
} TavrixLauncherCModVersion;

typedef struct TavrixLauncherCModFeature {
    char id[96];
    char package_id[96];
    char version[32];
    char package_name[128];
    char name[128];
    char author[96];  /* the feature's, else the package's */
    TavrixLauncherCModAuthorLink author_links[8];
    int32_t author_link_count;
    char description[512];
    char source_name[128];
    char source_url[256];
    char group[96];
    char diagnostic[256];  /* the first diagnostic of the launcher's plan for this feature */
    uint32_t enabled;
    uint32_t option_count;
    uint32_t has_diagnostic;
    uint32_t camera_controls;  /* the feature adds live camera input (this program's mods never do) */
    uint32_t hidden;
    uint32_t reserved1;
} TavrixLauncherCModFeature;

typedef struct TavrixLauncherCModChoice {
    char value[128];
    char label[128];
} TavrixLauncherCModChoice;

enum {
    TAVRIX_LAUNCHER_MOD_OPTION_BOOLEAN = 0,
    TAVRIX_LAUNCHER_MOD_OPTION_CHOICE = 1,
    TAVRIX_LAUNCHER_MOD_OPTION_INTEGER = 2,
};

typedef struct TavrixLauncherCModOption {
    char id[96];
    char label[128];
    char description[512];
    char group[96];
    char value[128];  /* the selected value, else the default */
    char default_value[128];
    uint32_t type;    /* TAVRIX_LAUNCHER_MOD_OPTION_* */
    uint32_t reserved;
    int64_t minimum;  /* integer options */
    int64_t maximum;
    int64_t step;
    int32_t choice_count;
    uint32_t disabled; /* its disabled_by option currently reads "true" */
} TavrixLauncherCModOption;

typedef struct TavrixLauncherCModResource {
    char id[96];
    char label[128];
    char description[512];
    char path[1024];   /* the selected path */
    char status[256];  /* "Not selected", "Selected" or "Selected path is missing" */
    char file_patterns[128];
    char file_description[128];
    uint32_t required;
    uint32_t valid;    /* a path is selected and names something of the right kind */
    char format[64];   /* "file", "directory" or "folder" */
} TavrixLauncherCModResource;

typedef struct TavrixLauncherCModDiagnostic {
    uint32_t severity; /* always 2 from this provider */
    char resource[192];
    char message[512];
    char other_package[96]; /* the other party of a diagnostic between two features */
    char other_feature[96];
} TavrixLauncherCModDiagnostic;

typedef struct TavrixLauncherCModProvider {
    void* user; /* passed first to every callback */
    int (*package_count)(void* user);
    int (*package_get)(void* user, int index, TavrixLauncherCModPackage* out);
    int (*option_get)(void* user, const char* package_id, int index, TavrixLauncherCModOption* out);
    int (*choice_get)(void* user, const char* package_id, const char* option_id, int index,
                      TavrixLauncherCModChoice* out);
    int (*version_count)(void* user, const char* package_id);
    int (*version_get)(void* user, const char* package_id, int index, TavrixLauncherCModVersion* out);
    /* Changes: 1 on success; 0 with the reason behind error(). */
    int (*install)(void* user, const char* archive_path);
    int (*remove)(void* user, const char* package_id, const char* version);
    int (*enable)(void* user, const char* package_id, int enabled);
    int (*select)(void* user, const char* package_id, const char* version);
    int (*set_option)(void* user, const char* package_id, const char* option_id, const char* value);
    int (*commit)(void* user, const char* disc_path); /* disc_path may be null */
    const char* (*error)(void* user);                   /* the last failure, "" after a success */
    int (*feature_count)(void* user);
    int (*feature_get)(void* user, int index, TavrixLauncherCModFeature* out);
    int (*feature_option_get)(void* user, const char* package_id, const char* feature_id, int index,
                              TavrixLauncherCModOption* out);
    int (*feature_choice_get)(void* user, const char* package_id, const char* feature_id, const char* option_id,
                              int index, TavrixLauncherCModChoice* out);
    int (*feature_enable)(void* user, const char* package_id, const char* feature_id, int enabled);
    int (*feature_set_option)(void* user, const char* package_id, const char* feature_id, const char* option_id,
                              const char* value);
    int (*diagnostic_count)(void* user, const char* package_id, const char* feature_id);
    int (*diagnostic_get)(void* user, const char* package_id, const char* feature_id, int index,
                          TavrixLauncherCModDiagnostic* out);
    /* The install picker's file extension and file-type description; null: the
       launcher's own defaults. */
    const char* package_extension;
    const char* package_file_description;
    int (*commit_netplay)(void* user, const char* disc_path);
    int (*feature_resource_count)(void* user, const char* package_id, const char* feature_id);
    int (*feature_resource_get)(void* user, const char* package_id, const char* feature_id, int index,
                                TavrixLauncherCModResource* out);
    int (*feature_resource_set_path)(void* user, const char* package_id, const char* feature_id,
                                     const char* resource_id, const char* path);
    /* Packages that could not be loaded; null: the launcher lists none. */
    int (*failed_package_count)(void* user);
    int (*failed_package_get)(void* user, int index, TavrixLauncherCModDiagnostic* out);
    void* reserved[2];
} TavrixLauncherCModProvider;

#ifdef __cplusplus
}

#include <cstddef>

static_assert(sizeof(TavrixLauncherCModAuthorLink) == 320);
static_assert(sizeof(TavrixLauncherCModPackage) == 4148);
static_assert(offsetof(TavrixLauncherCModPackage, author_link_count) == 2912);
static_assert(offsetof(TavrixLauncherCModPackage, reserved_text) == 3876);
static_assert(offsetof(TavrixLauncherCModPackage, enabled) == 4132);
static_assert(sizeof(TavrixLauncherCModVersion) == 40);
static_assert(sizeof(TavrixLauncherCModFeature) == 4412);
static_assert(offsetof(TavrixLauncherCModFeature, author_link_count) == 3136);
static_assert(offsetof(TavrixLauncherCModFeature, group) == 4036);
static_assert(offsetof(TavrixLauncherCModFeature, enabled) == 4388);
static_assert(offsetof(TavrixLauncherCModFeature, hidden) == 4404);
static_assert(sizeof(TavrixLauncherCModChoice) == 256);
static_assert(sizeof(TavrixLauncherCModOption) == 1128);
static_assert(offsetof(TavrixLauncherCModOption, value) == 832);
static_assert(offsetof(TavrixLauncherCModOption, type) == 1088);
static_assert(offsetof(TavrixLauncherCModOption, minimum) == 1096);
static_assert(offsetof(TavrixLauncherCModOption, choice_count) == 1120);
static_assert(offsetof(TavrixLauncherCModOption, disabled) == 1124);
static_assert(sizeof(TavrixLauncherCModResource) == 2344);
static_assert(offsetof(TavrixLauncherCModResource, path) == 736);
static_assert(offsetof(TavrixLauncherCModResource, status) == 1760);
static_assert(offsetof(TavrixLauncherCModResource, required) == 2272);
static_assert(offsetof(TavrixLauncherCModResource, format) == 2280);
static_assert(sizeof(TavrixLauncherCModDiagnostic) == 900);
static_assert(offsetof(TavrixLauncherCModDiagnostic, message) == 196);
static_assert(offsetof(TavrixLauncherCModDiagnostic, other_feature) == 804);
static_assert(sizeof(TavrixLauncherCModProvider) == 32 * sizeof(void*));
static_assert(offsetof(TavrixLauncherCModProvider, commit) == 12 * sizeof(void*));
static_assert(offsetof(TavrixLauncherCModProvider, package_extension) == 22 * sizeof(void*));
static_assert(offsetof(TavrixLauncherCModProvider, commit_netplay) == 24 * sizeof(void*));
static_assert(offsetof(TavrixLauncherCModProvider, failed_package_get) == 29 * sizeof(void*));
#endif
