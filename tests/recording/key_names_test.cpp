// The recorder's script form of every keystroke reads back, through the script's own
// parser, as exactly that keystroke.

#include <gtest/gtest.h>

#include <string>

#include "platform/machine/keyboard/pc_keyboard.h"
#include "platform/session/recording/key_names.h"
#include "platform/session/script/replay_script.h"

namespace garvok {

namespace {

bool same(const Keystroke& a, const Keystroke& b) {
    return a.kind == b.kind && a.code == b.code;
}

void expect_reads_back(const KeyNames& names, const Keystroke& key) {
    const std::string name(names.name_of(key));
    const ReplayScript script = parse_replay_script("at 5 key " + name + "\n");
    ASSERT_EQ(script.events.size(), 1u) << name;
    ASSERT_EQ(script.events[0].keys.size(), 1u) << name;
    EXPECT_TRUE(same(script.events[0].keys[0], key))
        << name << " reads back as kind " << static_cast<int>(script.events[0].keys[0].kind)
        << " code " << int{script.events[0].keys[0].code};
    EXPECT_EQ(script.events[0].name, name);
}

TEST(KeyNames, EveryKeystrokeReadsBackAsItself) {
    const KeyNames names;
    for (int code = 0; code < 256; ++code) {
        expect_reads_back(names, Keystroke::character(static_cast<std::uint8_t>(code)));
        if (code != 0) {
            expect_reads_back(names, Keystroke::extended(static_cast<std::uint8_t>(code)));
        }
    }
    for (const std::uint8_t shift_or_lock :
         {pc_key::kShift, pc_key::kCtrl, pc_key::kAlt, pc_key::kCapsLock, pc_key::kNumLock,
          pc_key::kScrollLock}) {
        expect_reads_back(names, Keystroke::modifier(shift_or_lock));
    }
    expect_reads_back(names, Keystroke::break_key());
}

// A key without a keystroke and without a word of its own (Pause) is written by another such
// word, which replays the same: a key that gives no keystroke.
TEST(KeyNames, AKeyWithoutAKeystrokeOrAWordOfItsOwnIsWrittenAsOneWithout) {
    const KeyNames names;
    const ReplayScript script =
        parse_replay_script("at 5 key " + std::string(names.name_of(Keystroke::modifier())) + "\n");
    ASSERT_EQ(script.events.size(), 1u);
    ASSERT_EQ(script.events[0].keys.size(), 1u);
    EXPECT_EQ(script.events[0].keys[0].kind, Keystroke::Kind::Modifier);
}

TEST(KeyNames, NamedKeysKeepTheirNamesAndTheRestAreRaw) {
    const KeyNames names;
    const struct {
        Keystroke key;
        const char* name;
    } cases[] = {
        {Keystroke::character(pc_key::kSpace), "space"},
        {Keystroke::character(pc_key::kEsc), "esc"},
        {Keystroke::character('q'), "q"},
        {Keystroke::character('7'), "7"},
        {Keystroke::character('A'), "code 65"},  // the name A would type Shift first
        {Keystroke::character(1), "code 1"},
        {Keystroke::character(10), "code 10"},
        {Keystroke::character(130), "code 130"},
        {Keystroke::extended(pc_key::kF1), "f1"},
        {Keystroke::extended(84), "scan 84"},
        // Each key without a keystroke by its own word, not the first of them.
        {Keystroke::modifier(pc_key::kShift), "shift"},
        {Keystroke::modifier(pc_key::kCtrl), "ctrl"},
        {Keystroke::modifier(pc_key::kAlt), "alt"},
        {Keystroke::modifier(pc_key::kCapsLock), "capslock"},
        {Keystroke::modifier(pc_key::kNumLock), "numlock"},
        {Keystroke::modifier(pc_key::kScrollLock), "scrolllock"},
        {Keystroke::break_key(), "ctrl-break"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names.name_of(c.key), c.name);
    }
}

}  // namespace

}  // namespace garvok
