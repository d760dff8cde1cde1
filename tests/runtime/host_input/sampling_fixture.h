// The players, the pads and a clean host-input state for the pad sampling tests.
#pragma once

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "runtime/host_input/controller_map.h"
#include "runtime/sio/pad.h"
#include "runtime/host_input/pad_sampling.h"
#include "runtime/host_input/psx_keybinds.h"
#include "tests/runtime/host_input/host_input_doubles.h"
#include "tests/runtime/sio/sio_rig.h"
#include "tests/support/test_support.h"

// Gives each pad sampling test a fresh machine, an SDL double with its keys up, and default
// players, deadzone and keybinds. A test sets up players or keys, calls refresh() to reassign
// devices, and reads the result through serial transfers or the pad state getters. The players and
// settings are globals, so SetUp rewrites them before each test.
class Sampling : public ::testing::Test {
protected:
    test_support::TempDir dir;

    void SetUp() override
    {
        doubles::start_sdl();
        doubles::reset();
        doubles::world.exe_dir = dir.path().string();
        rig::fresh_machine();
        sio_set_legacy_cfg(0);
        doubles::release_all_keys();
        for (PlayerInput& player : g_players)
            player = PlayerInput{};
        controller_policies_clear();
        g_offline_pad_count = 2;
        g_savestate_input_guard_min_until = 0;
        g_savestate_input_guard_max_until = 0;
        controller_deadzone = PLAYER_DEFAULT_DEADZONE;
        controller_anti_deadzone = 0;
        for (int p = 1; p <= 5; ++p)
            psx_keybinds_reset_player(p);
        // Keeps what the loading prints out of the test's output; the captured text is dropped.
        testing::internal::CaptureStdout();
        load_input_config("durezavor");
        testing::internal::GetCapturedStdout();
    }

    void TearDown() override
    {
        // The kinds go first, so that the refresh runs with no player set up.
        for (PlayerInput& player : g_players)
            player.kind = PLAYER_KIND_NONE;
        refresh_player_devices();
        doubles::release_all_keys();
    }

    // Returns what the refresh printed. GoogleTest allows one stdout capture at a time, so don't
    // call this inside another.
    static std::string refresh()
    {
        testing::internal::CaptureStdout();
        refresh_player_devices();
        return testing::internal::GetCapturedStdout();
    }

    static void hold(std::initializer_list<SDL_Scancode> keys, bool down = true)
    {
        for (SDL_Scancode key : keys)
            doubles::keyboard()[key] = down ? 1 : 0;
    }

    // The ID the pad answers a poll with (0x41 digital, 0x73 analog, 0xFF no pad).
    static uint8_t poll_id(int port)
    {
        // Replies arrive byte for byte with the command, so rx[1] is what came back while 0x42
        // went out.
        auto rx = rig::received(rig::transact(port, {0x01, 0x42, 0x00, 0x00, 0x00}));
        return rx.size() > 1 ? rx[1] : 0xFF;
    }

    // Whether the pad answers the configuration command (a configuration-capable DualShock).
    static bool answers_config(int port)
    {
        auto rx = rig::received(rig::transact(port, {0x01, 0x43, 0x00, 0x00, 0x00}));
        return rx.size() > 2 && rx[2] == 0x5A;
    }

    static uint16_t buttons(int port) { return uint16_t(sio_get_pad_buttons_slot(port)); }

    static std::string sticks(int port)
    {
        uint8_t s[4];
        sio_get_pad_sticks(port, s);
        return test_support::hex(s, 4);
    }

    // Buttons are active low: pressed(0x4008) is the released word with bits 3 and 14 cleared.
    static uint16_t pressed(uint16_t bits) { return uint16_t(PAD_BUTTONS_RELEASED & ~bits); }
};
