/*
 * Tests of how key and mouse messages become held bits and one-frame triggers. The messages go
 * straight to WindowProc, without a queue, and change the held bits at once; UpdateInputEdges,
 * called once per frame, then triggers the bits that are newly held since its last call. The words
 * are global, so each test starts by resetting them.
 */
#include "shell/input.h"
#include "shell/shell.h"

#include <gtest/gtest.h>

namespace {

class InputTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetInputWords(); }
    static void Key(uint32_t message, uint32_t vk) { WindowProc(0, message, vk, 0); }
};

TEST_F(InputTest, KeysSetTheirOwnBits) {
    struct Case {
        uint32_t vk;
        // 0 for a key that must leave KeyBits alone: the top-row '1' is another key than
        // VK_NUMPAD1.
        uint32_t bit;
    } cases[] = {{VK_NUMPAD1, KEY_PAD1}, {VK_NUMPAD2, KEY_PAD2}, {VK_NUMPAD3, KEY_PAD3}, {VK_UP, KEY_UP},
                 {VK_SPACE, KEY_SPACE},  {VK_A, KEY_A},          {VK_Z, KEY_Z},          {'1', 0},
                 {VK_ESCAPE, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        // Keeps a bit left over from a failed case out of the next one.
        ResetInputWords();
        Key(WM_KEYDOWN, c.vk);
        EXPECT_EQ(Input().KeyBits, c.bit);
        Key(WM_KEYUP, c.vk);
        EXPECT_EQ(Input().KeyBits, 0u);
    }
    EXPECT_EQ(KEY_PAD1 | KEY_PAD2 | KEY_PAD3, 0x01u | 0x08u | 0x02u)
        << "the keypad bits are not in key order";
}

TEST_F(InputTest, AHeldKeyTriggersInOneFrameOnly) {
    Key(WM_KEYDOWN, VK_SPACE);
    UpdateInputEdges();
    EXPECT_EQ(Input().KeyTrigger, KEY_SPACE);
    // The bit is set already, so the repeat makes no new edge.
    Key(WM_KEYDOWN, VK_SPACE); // the key repeats while held
    for (int frame = 0; frame < 5; ++frame) {
        UpdateInputEdges();
        EXPECT_EQ(Input().KeyTrigger, 0u);
        EXPECT_EQ(Input().KeyBits, KEY_SPACE);
    }
    Key(WM_KEYUP, VK_SPACE);
    UpdateInputEdges();
    EXPECT_EQ(Input().KeyTrigger, 0u) << "releasing triggers nothing";
}

TEST_F(InputTest, APressAndReleaseBetweenTwoFramesNeverTriggers) {
    UpdateInputEdges();
    Key(WM_KEYDOWN, VK_NUMPAD2);
    Key(WM_KEYUP, VK_NUMPAD2);
    // The bit is 0 again by now, as it was at the last update; triggers come from the held bits,
    // not from the messages.
    UpdateInputEdges();
    EXPECT_EQ(Input().KeyTrigger, 0u);
}

TEST_F(InputTest, TwoLaneKeysInOneFrameBothTrigger) {
    Key(WM_KEYDOWN, VK_NUMPAD1);
    Key(WM_KEYDOWN, VK_NUMPAD3);
    UpdateInputEdges();
    EXPECT_EQ(Input().KeyTrigger, KEY_PAD1 | KEY_PAD3);
}

TEST_F(InputTest, MouseButtonsHaveTheirOwnWords) {
    WindowProc(0, WM_LBUTTONDOWN, 0, 0);
    WindowProc(0, WM_RBUTTONDOWN, 0, 0);
    UpdateInputEdges();
    EXPECT_EQ(Input().MouseTrigger, MOUSE_LEFT | MOUSE_RIGHT);
    EXPECT_EQ(Input().KeyTrigger, 0u);
    WindowProc(0, WM_RBUTTONUP, 0, 0);
    UpdateInputEdges();
    EXPECT_EQ(Input().MouseBits, MOUSE_LEFT);
    EXPECT_EQ(Input().MouseTrigger, 0u);
}

} // namespace
