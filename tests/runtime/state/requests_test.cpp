// The save-state request machine outside a running program: what is filed and refused,
// the status text, and loads that fail with nothing applied. (A save and a load through
// the scheduler are in machine_run_test.cpp.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/state/boot_state.h"
#include "runtime/state/savestate.h"
#include "runtime/state/state_services.h"
#include "tests/runtime/state/state_rig.h"
#include "tests/support/test_support.h"

namespace {

class Requests : public ::testing::Test {
protected:
    void SetUp() override
    {
        savestate_reset_for_tests();
        ctx = state_rig::boot();
        state_rig::fill(ctx, 9);
    }
    void TearDown() override { savestate_reset_for_tests(); }
    std::string status()
    {
        char text[256];
        savestate_status_json(text, sizeof text);
        return text;
    }
    void configure() { savestate_configure((dir / "s").c_str(), state_rig::kBios, state_rig::kEntry, "virezazi", 0); }
    CPUState* ctx = nullptr;
    test_support::TempDir dir;
};

TEST_F(Requests, FilingAndRefusals)
{
    EXPECT_EQ(status(), "\"generation\":0,\"pending\":0,\"last_ok\":0,\"last_op\":\"save\",\"last_slot\":-1");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(savestate_request_save(0), 0);
    EXPECT_EQ(savestate_request_load_blob_protocol("x", 1), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "savestate: not configured\nsavestate: load_blob \xE2\x80\x94 not configured\n");
    configure();
    EXPECT_EQ(savestate_request_save(12), 0);
    EXPECT_EQ(savestate_request_save(-1), 0);
    EXPECT_EQ(savestate_pending(), 0);
    EXPECT_EQ(savestate_request_save(4), 1);
    EXPECT_EQ(savestate_pending(), 1);
    EXPECT_EQ(status(), "\"generation\":0,\"pending\":1,\"last_ok\":0,\"last_op\":\"save\",\"last_slot\":4");
    EXPECT_EQ(savestate_request_load(5), 1);
    EXPECT_EQ(status(), "\"generation\":0,\"pending\":1,\"last_ok\":0,\"last_op\":\"load\",\"last_slot\":5");
}

TEST_F(Requests, ALoadOfAMissingSlotFailsAndChangesNothing)
{
    configure();
    ASSERT_EQ(savestate_request_load(3), 1);
    const uint32_t before = state_rig::fingerprint(ctx);
    ::testing::internal::CaptureStderr();
    savestate_poll(ctx, 0x80010040);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("savestate: LOAD FAILED slot 3 "), std::string::npos) << log;
    EXPECT_EQ(savestate_take_load_failed(), 1);
    EXPECT_EQ(savestate_take_load_failed(), 0) << "taken once";
    EXPECT_EQ(state_rig::fingerprint(ctx), before);
    EXPECT_EQ(status(), "\"generation\":1,\"pending\":0,\"last_ok\":0,\"last_op\":\"load\",\"last_slot\":3");
}

// The restored PC must be a place the scheduler can resume at: a container that would
// resume at the exception vector is refused before anything of it is applied.
TEST_F(Requests, AContainerThatCannotBeResumedIsRefusedWhole)
{
    configure();
    CPUState saved = *ctx;
    saved.pc = 0x80000080;
    uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(boot_state_save_buffer(&saved, state_rig::kBios, state_rig::kEntry, &data, &size), 1);
    ASSERT_EQ(savestate_request_load_blob_protocol(data, size), 1);
    std::free(data);
    state_rig::fill(ctx, 10);
    const uint32_t before = state_rig::fingerprint(ctx);
    ::testing::internal::CaptureStderr();
    savestate_poll(ctx, 0x80010040);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("resume pc=0x80000080 (null/undispatchable)"), std::string::npos) << log;
    EXPECT_NE(log.find("savestate: LOAD FAILED blob ("), std::string::npos) << log;
    EXPECT_EQ(state_rig::fingerprint(ctx), before);
}

TEST_F(Requests, ASaveWritesTheSlotAndItsThumbnail)
{
    configure();
    ASSERT_EQ(savestate_request_save(6), 1);
    ctx->pc = 0x80010100;
    ::testing::internal::CaptureStderr();
    savestate_poll(ctx, 0x80010100);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("savestate: SAVED slot 6 @ pc=0x80010100 -> "), std::string::npos) << log;
    EXPECT_EQ(savestate_last_save_pc(), 0x80010100u);
    EXPECT_EQ(savestate_slot_exists(6), 1);
    char reason[128];
    EXPECT_EQ(savestate_slot_compatible(6, reason, sizeof reason), 1) << reason;
    std::vector<uint32_t> thumb(128 * 96);
    EXPECT_EQ(savestate_read_thumb(6, thumb.data(), 128, 96), 1);
    EXPECT_EQ(status(), "\"generation\":1,\"pending\":0,\"last_ok\":1,\"last_op\":\"save\",\"last_slot\":6");
    // The file holds the machine with the chosen resume PC.
    uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_EQ(savestate_read_slot(6, &data, &size), 1);
    state_rig::fill(ctx, 11);
    ASSERT_EQ(boot_state_load_buffer(data, size, state_rig::kBios, state_rig::kEntry, ctx), 1);
    std::free(data);
    EXPECT_EQ(ctx->pc, 0x80010100u);
}

uint32_t s_now = 0;

// Without a resume point the scheduler could take, a save waits up to 2 s, then fails; a
// new request restarts the wait.
TEST_F(Requests, ASaveWithoutASafeResumePointIsDeferredThenFails)
{
    configure();
    state_set_clock_for_tests([] { return s_now; });
    std::memset(ctx->gpr, 0, sizeof ctx->gpr);
    ctx->pc = 0;
    s_now = 5000;
    ASSERT_EQ(savestate_request_save(1), 1);
    ::testing::internal::CaptureStderr();
    savestate_poll(ctx, 0);
    s_now = 6999;
    savestate_poll(ctx, 0);
    EXPECT_EQ(savestate_pending(), 1);
    ASSERT_EQ(savestate_request_save(1), 1);  // restarts the wait
    savestate_poll(ctx, 0);
    s_now = 8998;
    savestate_poll(ctx, 0);
    EXPECT_EQ(savestate_pending(), 1);
    s_now = 8999;
    savestate_poll(ctx, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    state_set_clock_for_tests(nullptr);
    EXPECT_EQ(savestate_pending(), 0);
    size_t deferring = 0;
    for (size_t at = 0; (at = log.find("savestate: deferring slot 1 \xE2\x80\x94 no safe resume PC (hint=0x00000000",
                                       at)) != std::string::npos;
         ++at)
        ++deferring;
    EXPECT_EQ(deferring, 2u) << log;
    EXPECT_NE(log.find("savestate: SAVE FAILED slot 1 \xE2\x80\x94 no safe resume PC"), std::string::npos) << log;
    EXPECT_EQ(savestate_take_save_failed(), 1);
    EXPECT_EQ(savestate_slot_exists(1), 0);
    EXPECT_EQ(status(), "\"generation\":1,\"pending\":0,\"last_ok\":0,\"last_op\":\"save\",\"last_slot\":1");
}

} // namespace
