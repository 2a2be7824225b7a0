// Floods of input between two frames, more than the queues of the platform and of the window hold: the game
// ends up with exactly the keys and buttons held that every event in order would leave, a release is never
// lost, and a close or an ESC after the flood still closes the window.
#include "platform/backend.h"
#include "platform/input_events.h"
#include "platform/run_options.h"
#include "shell/input.h"
#include "shell/shell.h"
#include "support/run_game_process.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <unistd.h>

namespace {

// A Close carries GameKey::None, since Replay looks at the kind first and never reads the key of a
// close.
struct Event {
    InputKind kind;
    GameKey key;
};

constexpr Event Down(GameKey key) {
    return {InputKind::KeyDown, key};
}
constexpr Event Up(GameKey key) {
    return {InputKind::KeyUp, key};
}
constexpr Event Close{InputKind::Close, GameKey::None};

// What the window procedure would make of the inputs in order, none lost.
struct Expected {
    uint32_t keys = 0, mouse = 0;
    bool closed = false;
};

// Works out the expected outcome without any queue, by folding the events in order into two masks
// of held bits. Nothing after the first close counts, so the masks stay as they were at that
// moment.
Expected Replay(const std::vector<Event>& inputs) {
    Expected e;
    for (const Event& in : inputs) {
        // An ESC press sets closed inside the switch, whose break leaves only the switch, so the
        // loop ends here at the next event.
        if (e.closed) break;
        if (in.kind == InputKind::Close) {
            e.closed = true;
            break;
        }
        bool down = in.kind == InputKind::KeyDown;
        // At most one of these gets a bit. The other stays 0, and OR or AND-NOT with 0 leaves its
        // word unchanged.
        uint32_t key = 0, mouse = 0;
        switch (in.key) {
        case GameKey::Pad1:
            key = KEY_PAD1;
            break;
        case GameKey::Pad2:
            key = KEY_PAD2;
            break;
        case GameKey::Pad3:
            key = KEY_PAD3;
            break;
        case GameKey::Space:
            key = KEY_SPACE;
            break;
        case GameKey::Up:
            key = KEY_UP;
            break;
        case GameKey::A:
            key = KEY_A;
            break;
        case GameKey::Z:
            key = KEY_Z;
            break;
        case GameKey::LeftButton:
            mouse = MOUSE_LEFT;
            break;
        case GameKey::RightButton:
            mouse = MOUSE_RIGHT;
            break;
        case GameKey::Escape:
            // Only the press closes. ESC has no bit in either mask, so its release changes
            // nothing.
            e.closed = e.closed || down;
            break;
        default:
            break;
        }
        // Repeated presses set the same bit again, so one release ends a held key however often it
        // repeated: 15,000 presses of Space and one release leave 0.
        e.keys = down ? (e.keys | key) : (e.keys & ~key);
        e.mouse = down ? (e.mouse | mouse) : (e.mouse & ~mouse);
    }
    return e;
}

std::vector<Event> Pairs(GameKey key, int count) {
    std::vector<Event> inputs;
    for (int i = 0; i < count; ++i) {
        inputs.push_back(Down(key));
        inputs.push_back(Up(key));
    }
    return inputs;
}

std::vector<Event> Then(std::vector<Event> inputs, std::vector<Event> more) {
    inputs.insert(inputs.end(), more.begin(), more.end());
    return inputs;
}

// The expected state is replayed from the same list, so the test does not depend on which events a
// seed yields.
std::vector<Event> Random(unsigned seed, int count) {
    static const GameKey Keys[] = {GameKey::Pad1,  GameKey::Pad2,       GameKey::Pad3,
                                   GameKey::Space, GameKey::Up,         GameKey::A,
                                   GameKey::Z,     GameKey::LeftButton, GameKey::RightButton};
    std::mt19937 random(seed);
    // Both bounds are inclusive. With 9 keys, n runs from 0 to 18: 18 is the ESC release,
    // otherwise n / 2 picks the key and an odd n means a release, so 7 releases Keys[3], Space.
    std::uniform_int_distribution<size_t> pick(0, std::size(Keys) * 2);
    std::vector<Event> inputs;
    for (int i = 0; i < count; ++i) {
        size_t n = pick(random);
        // Now and then a release of ESC, which does nothing.
        inputs.push_back(n == std::size(Keys) * 2
                             ? Up(GameKey::Escape)
                             : Event{n % 2 ? InputKind::KeyUp : InputKind::KeyDown, Keys[n / 2]});
    }
    return inputs;
}

class MessageQueueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before the chdir below, because TearDown returns to this directory.
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        dir = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0); // a close writes the best file here
        ResetWindowSystem();
        ResetInputWords();
        window = CreateGameWindow(WindowProc);
    }
    void TearDown() override {
        // A test may already have closed its window. One that is still open is shut down before
        // the directory changes back, so that what the close writes lands in the temporary
        // directory.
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
        std::vector<Event> inputs;
    } cases[] = {
        {"20,000 presses and releases", Pairs(GameKey::Pad1, 20000)},
        {"20,000 presses and releases, then a press",
         Then(Pairs(GameKey::Pad2, 20000), {Down(GameKey::Pad2)})},
        {"a held key's repeats, then its release",
         Then(std::vector<Event>(15000, Down(GameKey::Space)), {Up(GameKey::Space)})},
        {"buttons", Then(Pairs(GameKey::A, 6000),
                         {Down(GameKey::LeftButton), Down(GameKey::RightButton), Up(GameKey::RightButton)})},
        {"ESC after the flood", Then(Pairs(GameKey::Z, 12000), {Down(GameKey::Escape), Up(GameKey::Escape)})},
        {"the close command after the flood", Then(Pairs(GameKey::Up, 12000), {Close})},
        {"a random flood", Random(7, 40000)},
        {"a random flood, then a close", Then(Random(8, 30000), {Close})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWindowSystem();
        ResetInputWords();
        window = CreateGameWindow(WindowProc);
        // The count runs on across cases, so each case compares only the difference.
        int shutdownsBefore = ShutdownCount();
        // Nothing is pumped until the whole list is pushed, which is what makes it a flood: Pairs
        // with 20,000 gives 40,000 events.
        for (const Event& in : c.inputs)
            PushInputEvent(in.kind, in.key);
        Expected expected = Replay(c.inputs);
        int pumped = PumpMessages();
        EXPECT_EQ(pumped, expected.closed ? 0 : 1);
        EXPECT_EQ(ShutdownCount() - shutdownsBefore, expected.closed ? 1 : 0);
        // After a close only the return value and the single shutdown are checked, not the held
        // keys.
        if (expected.closed) continue;
        EXPECT_EQ(Input().KeyBits, expected.keys);
        EXPECT_EQ(Input().MouseBits, expected.mouse);
    }
}

// After a flood the queue works as before: a press in the next frame triggers.
TEST_F(MessageQueueTest, APressAfterAFloodTriggers) {
    for (const Event& in : Pairs(GameKey::Pad3, 30000))
        PushInputEvent(in.kind, in.key);
    ASSERT_EQ(PumpMessages(), 1);
    // Ends the flood's frame with Pad3 up, so that the press pushed next counts as a new edge.
    UpdateInputEdges();
    EXPECT_EQ(Input().KeyBits, 0u);
    PushInputEvent(InputKind::KeyDown, GameKey::Pad3);
    ASSERT_EQ(PumpMessages(), 1);
    UpdateInputEdges();
    EXPECT_EQ(Input().KeyTrigger, KEY_PAD3);
}

} // namespace
