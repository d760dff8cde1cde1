// A recording netplay service for the launcher's netplay tests, and the fixture that
// builds a PS1 model offering it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "launcher/launcher_netplay.h"
#include "tests/launcher/launcher_test_support.h"

namespace launcher_test {

// A netplay service that talks to no network: its callbacks answer from plain fields and record
// what the launcher asked of it. The table's user pointer leads each callback back to the object,
// so separate instances keep separate records. The fixture below owns one, and its model function
// hands the table to a new launcher model. A test sets the answers, drives the model and then
// reads the counters and texts.
struct FakeService {
    TavrixLauncherCNetplayCallbacks table{};
    std::string label = "wss://lobby.example.test/ws";
    std::string default_name;
    bool connected = false;
    int connects = 0, refreshes = 0;
    std::vector<std::string> names, urls;
    TavrixLauncherCNetplayLobby row{};
    bool row_exists = true;
    int join_answer = 0;
    std::string joined_target, joined_password, joined_bind;

    static FakeService* self(void* user) { return static_cast<FakeService*>(user); }

    FakeService()
    {
        // The table holds this object's own address, so a copied or moved FakeService would still
        // report to the first one.
        table.user = this;
        table.lobby_server_label = [](void* u) { return self(u)->label.c_str(); };
        table.default_player_name = [](void* u) {
            // An empty name is given as null, which lets a test act out a service that has no
            // default name.
            return self(u)->default_name.empty() ? nullptr : self(u)->default_name.c_str();
        };
        table.set_lobby_url = [](void* u, const char* url) { self(u)->urls.push_back(url); };
        table.set_player_name = [](void* u, const char* name) { self(u)->names.push_back(name); };
        table.is_connected = [](void* u) { return int(self(u)->connected); };
        table.connect = [](void* u) { ++self(u)->connects; };
        table.refresh_lobbies = [](void* u) { ++self(u)->refreshes; };
        table.get_lobby = [](void* u, int index, TavrixLauncherCNetplayLobby* out) {
            // There is at most one row, at index 0. Clearing row_exists makes it vanish, as when a
            // lobby closes while selected.
            if (!self(u)->row_exists || index != 0)
                return 0;
            *out = self(u)->row;
            return 1;
        };
        table.join_lobby = [](void* u, const void* target, const char* password, const char* bind) {
            // A row's id text comes first, so both kinds of target read as a text.
            self(u)->joined_target = static_cast<const char*>(target);
            self(u)->joined_password = password;
            self(u)->joined_bind = bind;
            return self(u)->join_answer;
        };
    }
};

// The model uses info and the service's table by pointer, so a test must let go of its model
// before the fixture ends.
class LauncherNetplay : public ::testing::Test {
protected:
    std::unique_ptr<LauncherModel> model(const char* player_name = "Ada", int max_players = 4)
    {
        TavrixLauncherCSettings s{};
        std::snprintf(s.netplay_player_name, sizeof s.netplay_player_name, "%s", player_name);
        // Written to the shared info before the model is built, so a second call in one test also
        // changes the record that the first model refers to.
        info.max_players = max_players;
        info.netplay_enabled = 1;
        info.netplay = &service.table;
        return launcher_test::make_model(&s, &info);
    }

    Scratch scratch;
    FakeService service;
    TavrixLauncherCGameInfo info = launcher_test::psx_info();
};

} // namespace launcher_test
