// The window tests' own X servers: each on a display of its own, and taking clients at any
// moment, however other clients come and go.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdl/x_session.h"

namespace garvok {

namespace {

TEST(WindowTestXServer, TakesClientsWhileOthersComeAndGo) {
    // A client that has just left may be the server's last one, as xdotool is while a test
    // waits for its program's window.
    const XServer x;
    ASSERT_FALSE(x.display().empty()) << "could not start Xvfb (package xvfb)";
    constexpr int kClients = 6;
    constexpr int kConnections = 200;
    std::atomic<int> refused = 0;
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client) {
        clients.emplace_back([&x, &refused] {
            for (int connection = 0; connection < kConnections; ++connection) {
                if (!x.accepts_client()) {
                    ++refused;
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    EXPECT_EQ(refused, 0) << "of " << kClients * kConnections << " connections";
}

TEST(WindowTestXServer, StartedAtOnceTheyGetDisplaysOfTheirOwn) {
    std::array<std::unique_ptr<XServer>, 4> servers;
    std::vector<std::thread> starts;
    for (std::unique_ptr<XServer>& server : servers) {
        starts.emplace_back([&server] { server = std::make_unique<XServer>(); });
    }
    for (std::thread& start : starts) {
        start.join();
    }
    std::set<std::string> displays;
    for (const std::unique_ptr<XServer>& server : servers) {
        ASSERT_FALSE(server->display().empty());
        displays.insert(server->display());
        EXPECT_TRUE(server->accepts_client()) << server->display();
    }
    EXPECT_EQ(displays.size(), servers.size());
}

}  // namespace

}  // namespace garvok
