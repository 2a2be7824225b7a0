// Floods of input between two frames, more than the queue holds: the game ends up with exactly the
// keys and buttons held that every event in order would leave, a release is never lost, and a
// close or an ESC after the flood still closes the window.
#include "platform/backend.h"
#include "platform/platform.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <unistd.h>

namespace {

// One message as QueueInputMessage takes it: wParam is the virtual key for key messages, 0 for the
// mouse buttons and SC_CLOSE for the close command.
struct Input {
    uint32_t message;
    uintptr_t wParam;
};

// What the window procedure would make of the inputs in order, none lost.
struct Expected {
    uint32_t keys = 0, mouse = 0;
    bool closed = false;
};

// Works out the expected end state without touching the queue, by applying each input in turn to
// plain bit words.
Expected Replay(const std::vector<Input>& inputs) {
    Expected e;
    for (const Input& in : inputs) {
        // Nothing after a close counts: in the ESC case the release that follows the press is
        // never applied.
        if (e.closed) break;
        switch (in.message) {
        case WM_KEYDOWN:
            if (in.wParam == VK_ESCAPE) e.closed = true;
            // Setting a bit twice changes nothing, so 15,000 repeats of SPACE leave one bit, which
            // a single release clears.
            e.keys |= KeyBitOf(in.wParam);
            break;
        case WM_KEYUP:
            e.keys &= ~KeyBitOf(in.wParam);
            break;
        case WM_LBUTTONDOWN:
            e.mouse |= MOUSE_LEFT;
            break;
        case WM_LBUTTONUP:
            e.mouse &= ~MOUSE_LEFT;
            break;
        case WM_RBUTTONDOWN:
            e.mouse |= MOUSE_RIGHT;
            break;
        case WM_RBUTTONUP:
            e.mouse &= ~MOUSE_RIGHT;
            break;
        // Taken as a close whatever wParam holds, so a case must send no other system command.
        case WM_SYSCOMMAND:
            e.closed = true;
            break;
        }
    }
    return e;
}

// `count` is in pairs: 20,000 gives 40,000 inputs, and the last one leaves the key up.
std::vector<Input> Pairs(uintptr_t key, int count) {
    std::vector<Input> inputs;
    for (int i = 0; i < count; ++i) {
        inputs.push_back({WM_KEYDOWN, key});
        inputs.push_back({WM_KEYUP, key});
    }
    return inputs;
}

std::vector<Input> Then(std::vector<Input> inputs, std::vector<Input> more) {
    inputs.insert(inputs.end(), more.begin(), more.end());
    return inputs;
}

// The order may differ between standard libraries even for one seed, since the distribution's
// algorithm is not fixed. That does no harm, as Replay works from the same list that is queued.
std::vector<Input> Random(unsigned seed, int count) {
    // ESC appears only as a release and the close command not at all, so a random flood cannot
    // close the window by itself; a case that wants a close appends it.
    static const Input Choices[] = {
        {WM_KEYDOWN, VK_NUMPAD1}, {WM_KEYUP, VK_NUMPAD1}, {WM_KEYDOWN, VK_NUMPAD2}, {WM_KEYUP, VK_NUMPAD2},
        {WM_KEYDOWN, VK_NUMPAD3}, {WM_KEYUP, VK_NUMPAD3}, {WM_KEYDOWN, VK_SPACE},   {WM_KEYUP, VK_SPACE},
        {WM_KEYDOWN, VK_A},       {WM_KEYUP, VK_A},       {WM_KEYDOWN, VK_Z},       {WM_KEYUP, VK_Z},
        {WM_KEYDOWN, VK_UP},      {WM_KEYUP, VK_UP},      {WM_LBUTTONDOWN, 0},      {WM_LBUTTONUP, 0},
        {WM_RBUTTONDOWN, 0},      {WM_RBUTTONUP, 0},      {WM_KEYUP, VK_ESCAPE},
    };
    std::mt19937 random(seed);
    // Both bounds are inclusive, hence the - 1.
    std::uniform_int_distribution<size_t> pick(0, std::size(Choices) - 1);
    std::vector<Input> inputs;
    for (int i = 0; i < count; ++i)
        inputs.push_back(Choices[pick(random)]);
    return inputs;
}

class MessageQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        dir = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0); // a close writes the best file here
        Platform().headless = true;
        ResetWindowSystem();
        ResetInputWords();
        window = CreateGameWindow(WindowProc);
    }
    void TearDown() override {
        // A case that ends in a close may have taken the window down already. This comes before
        // the return to the old directory, so that the best file lands in the temporary one.
        if (GameWindowExists(window)) ShutdownGame(window);
        ASSERT_EQ(chdir(previous), 0);
    }
    char previous[4096];
    std::string dir;
    WindowHandle window;
};

TEST_F(MessageQueueTest, AFloodLeavesTheGameWhereEveryEventWould) {
    struct Case {
        const char* name;
        std::vector<Input> inputs;
    } cases[] = {
        {"20,000 presses and releases", Pairs(VK_NUMPAD1, 20000)},
        {"20,000 presses and releases, then a press",
         Then(Pairs(VK_NUMPAD2, 20000), {{WM_KEYDOWN, VK_NUMPAD2}})},
        {"a held key's repeats, then its release",
         Then(std::vector<Input>(15000, {WM_KEYDOWN, VK_SPACE}), {{WM_KEYUP, VK_SPACE}})},
        {"buttons", Then(Pairs(VK_A, 6000), {{WM_LBUTTONDOWN, 0}, {WM_RBUTTONDOWN, 0}, {WM_RBUTTONUP, 0}})},
        {"ESC after the flood", Then(Pairs(VK_Z, 12000), {{WM_KEYDOWN, VK_ESCAPE}, {WM_KEYUP, VK_ESCAPE}})},
        {"the close command after the flood", Then(Pairs(VK_UP, 12000), {{WM_SYSCOMMAND, SC_CLOSE}})},
        {"a random flood", Random(7, 40000)},
        {"a random flood, then a close", Then(Random(8, 30000), {{WM_SYSCOMMAND, SC_CLOSE}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts afresh, or the key left held by the case before, such as NUMPAD2 in
        // the second, would show up in this one's words.
        ResetWindowSystem();
        ResetInputWords();
        window = CreateGameWindow(WindowProc);
        // The count is compared as a difference because earlier cases add to it.
        int shutdownsBefore = ShutdownCount();
        for (const Input& in : c.inputs)
            QueueInputMessage(in.message, in.wParam);
        Expected expected = Replay(c.inputs);
        // A single pump has to take in the whole flood.
        int pumped = PumpMessages();
        EXPECT_EQ(pumped, expected.closed ? 0 : 1);
        EXPECT_EQ(ShutdownCount() - shutdownsBefore, expected.closed ? 1 : 0);
        // Once closed, only the pump's result and the one shutdown matter; the held words are not
        // compared.
        if (expected.closed) continue;
        EXPECT_EQ(KeyBits, expected.keys);
        EXPECT_EQ(MouseBits, expected.mouse);
    }
}

// After a flood the queue works as before: a press in the next frame triggers.
TEST_F(MessageQueueTest, APressAfterAFloodTriggers) {
    for (const Input& in : Pairs(VK_NUMPAD3, 30000))
        QueueInputMessage(in.message, in.wParam);
    ASSERT_EQ(PumpMessages(), 1);
    // Settles the edges with the key up, so that the press queued below counts as new.
    UpdateInputEdges();
    EXPECT_EQ(KeyBits, 0u);
    QueueInputMessage(WM_KEYDOWN, VK_NUMPAD3);
    ASSERT_EQ(PumpMessages(), 1);
    UpdateInputEdges();
    EXPECT_EQ(KeyTrigger, KEY_PAD3);
}

} // namespace
