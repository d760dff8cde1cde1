// Body steps the screens that load from the disc share (title_scenes.cpp, global_sequence.cpp,
// menu_screen_objects.cpp, post_movie_sequence.cpp): the CD request layer's two table words set
// to the title's tables, code module 0 loaded and waited for, and a word copy. Each expands
// inside a kit body; the block starts are the routine's own.
#pragma once

#include "translated_game/cd_request_addresses.h"
#include "translated_game/game_mode_addresses.h"
#include "translated_game/object_addresses.h"

// The two table words (four instructions).
#define CD_TITLE_TABLES()                                                                                      \
        RUN(2);                                                                                                \
        STORE32(::game::kCdCopyTargets, ::game::kTitleChunkTable);                                             \
        RUN(2);                                                                                                \
        STORE32(::game::kCdImageTargets, ::game::kTitleChunkParams)

// Code module 0 loaded, then polled with no sleep between the polls until it is in: the task
// holds the processor meanwhile. Goes on at `loaded`.
#define MODULE0_LOAD_AND_WAIT(poll, after_poll, loaded)                                                        \
        RUN(2);                                                                                                \
        r[A0] = ::game::kTitleModule;                                                                          \
        CALL(::game::kModuleLoad, poll);                                                                       \
    RESUME(poll)                                                                                               \
        RUN(2);                                                                                                \
        CALL(::game::kCdRequestDone, after_poll);                                                              \
    RESUME(after_poll)                                                                                         \
        RUN(2);                                                                                                \
        GOTO_IF(r[V0] == 0, poll);                                                                             \
    NOT_TAKEN(loaded)

// word_copy (dest, source, bytes), back at `ret`, which it opens (six instructions).
#define WORD_COPY(dest, source, bytes, ret)                                                                    \
        RUN(6);                                                                                                \
        r[A0] = dest;                                                                                          \
        r[A1] = source;                                                                                        \
        r[A2] = bytes;                                                                                         \
        CALL(::game::kWordCopy, ret);                                                                          \
    RESUME(ret)
