// The terminal's keys: the bytes a terminal sends in raw mode in, PC keystrokes out, with the
// lone ESC held back until the wait for what follows it has passed.

#include "platform/hosts/terminal/terminal_input_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/keyboard/pc_keyboard.h"

namespace garvok {

namespace {

using namespace std::string_view_literals;

// Expected keystrokes are built with these two: `character` takes a PC character code, `extended`
// the scan code of a key that has no character. `describe` prints them as "char" and "ext", so the
// same number in the wrong kind still fails.
constexpr auto character = Keystroke::character;
constexpr auto extended = Keystroke::extended;

// The parser counts time in nanoseconds. ms(50) is the wait after a lone ESC, and `ms(1050) - 1`
// is one nanosecond short of a deadline, which lets a test stand right at its edge.
constexpr Nanoseconds ms(Nanoseconds milliseconds) {
    return milliseconds * kNanosecondsPerMillisecond;
}

// The shift keys not named here keep their default, so each constant holds exactly one key.
// Combinations are written out where a table needs them.
constexpr PcShifts kShift{.shift = true};
constexpr PcShifts kCtrl{.ctrl = true};
constexpr PcShifts kAlt{.alt = true};

// A key without a character with the shift keys held, by the PC's table.
Keystroke key(PcKey pc_key, const PcShifts& shifts = {}) {
    // The code comes from the keyboard's own table, so a wrong entry there could go unseen in
    // cases built with this helper. The Alt tests below therefore write the plain numbers, such as
    // extended(72) for Alt+Up.
    return extended(scan_code_of(pc_key, shifts));
}

// Pass the lower-case letter: Alt with Shift and a letter is expected to give the same code as Alt
// with the letter alone, so the case "\033Q" expects alt_letter('q').
Keystroke alt_letter(char letter) {
    return extended(alt_letter_scan_code(letter));
}

// The lookup's result is dereferenced without a check, so the key must be one that has an Alt code
// of its own. The tables pass only digits, '-' and '='. A key such as ';' is expected as its plain
// character instead.
Keystroke alt_top_row(char top_row_key) {
    return extended(*alt_top_row_scan_code(top_row_key));
}

const Keystroke kEsc = character(pc_key::kEsc);

// Lists are compared as text so that a failure shows both in full. The kind and code of each key
// go in, in order: 'a' followed by extended(72) reads "char 97, ext 72". An empty list reads
// "nothing", which stands out in a failure message where an empty string would not.
std::string describe(const std::vector<Keystroke>& keys) {
    std::string text;
    for (const Keystroke& down : keys) {
        if (!text.empty()) {
            text += ", ";
        }
        // A third kind is never expected by a table, so "other" makes the comparison fail and says
        // why.
        text += down.kind == Keystroke::Kind::Character  ? "char "
                : down.kind == Keystroke::Kind::Extended ? "ext "
                                                         : "other ";
        text += std::to_string(down.code);
    }
    return text.empty() ? "nothing" : text;
}

// Keys are appended and never cleared. A test that checks the recorder several times must
// therefore expect everything since its start, not just the keys of the last read.
class Recorder final : public InputSink {
public:
    void key_down(const Keystroke& down) override { keys.push_back(down); }
    std::vector<Keystroke> keys;
};

// The parser takes unsigned bytes, while char may be signed, so a byte such as 0xC3 is viewed as
// unsigned and not converted. The span only borrows the text, which must live until the read
// returns. Its length is the view's, so a NUL inside the view counts as a byte.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The keys of bytes that come in one read; a lone ESC at the end counts once its wait is over.
std::vector<Keystroke> keys_of_one_read(std::string_view bytes, bool eight_bit_alt = false) {
    TerminalInputParser keys(eight_bit_alt);
    Recorder recorder;
    keys.read(bytes_of(bytes), 0, recorder);
    // The read is at time 0, so this flush falls exactly on the deadline, which already counts as
    // over. Without it, bytes that end in ESC, ESC [ or ESC O would still be held back and their
    // keys missing from the result.
    keys.flush(TerminalInputParser::kLoneEscWait, recorder);
    return recorder.keys;
}

// The same bytes one read per byte, at the same time: splitting changes nothing.
std::vector<Keystroke> keys_of_byte_reads(std::string_view bytes, bool eight_bit_alt = false) {
    TerminalInputParser keys(eight_bit_alt);
    Recorder recorder;
    // Every read has time 0, so no wait can run out between two bytes. What differs from a single
    // read is only that the parser must carry a half-read sequence or character from one call to
    // the next.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        keys.read(bytes_of(bytes.substr(i, 1)), 0, recorder);
    }
    keys.flush(TerminalInputParser::kLoneEscWait, recorder);
    return recorder.keys;
}

// `bytes` is made from a literal, and without the sv suffix its length stops at the first NUL. A
// case that holds a NUL byte must be written with sv, or it would test fewer bytes than it shows.
// An empty `expected` means that the bytes must give no key.
struct Case {
    const char* name;
    std::string_view bytes;
    std::vector<Keystroke> expected;
};

// `eight_bit_alt`: the terminal sends Alt with a key in its eighth bit.
void expect_keys(const std::vector<Case>& cases, bool eight_bit_alt = false) {
    // Each case runs twice with a fresh parser, so nothing begun in one case reaches the next. The
    // checks do not stop the test, and the name in the message tells which case failed and in
    // which way of reading.
    for (const Case& c : cases) {
        EXPECT_EQ(describe(keys_of_one_read(c.bytes, eight_bit_alt)), describe(c.expected))
            << c.name;
        EXPECT_EQ(describe(keys_of_byte_reads(c.bytes, eight_bit_alt)), describe(c.expected))
            << c.name << ", a byte a read";
    }
}

// Stands in the tables for one whole character that code page 437 lacks, however many bytes it
// had, or for a byte sequence that forms no character.
const Keystroke kSubstitute = character(TerminalInputParser::kSubstitute);

// UTF-8 is decoded first and then looked up in code page 437: C3 A9 is U+00E9, which is 0x82
// there. Some literals are split in two because a hex escape takes every hex digit after it:
// "\xFF" directly followed by c would be read as one escape, not as a byte and a letter.
TEST(TerminalInputParser, CharactersAsTyped) {
    expect_keys({
        {"letters and digits", "aZ7", {character('a'), character('Z'), character('7')}},
        {"space bar and punctuation", " ~", {character(pc_key::kSpace), character('~')}},
        {"e acute", "\xC3\xA9", {character(0x82)}},
        {"pound sign", "\xC2\xA3", {character(0x9C)}},
        {"degree sign", "\xC2\xB0", {character(0xF8)}},
        {"box drawing, three bytes", "\xE2\x94\x80", {character(0xC4)}},
        // A character that the PC cannot type, or a byte that is none, is still a keystroke.
        {"euro sign, which code page 437 lacks",
         "\xE2\x82\xAC"
         "x",
         {kSubstitute, character('x')}},
        {"emoji of four bytes", "\xF0\x9F\x98\x80", {kSubstitute}},
        {"cut short by a character",
         "\xC3"
         "x",
         {kSubstitute, character('x')}},
        {"cut short by a new one", "\xE2\x94\xC3\xA9", {kSubstitute, character(0x82)}},
        {"stray continuation byte",
         "\x80"
         "b",
         {kSubstitute, character('b')}},
        {"byte that begins nothing",
         "\xFF"
         "c",
         {kSubstitute, character('c')}},
        {"raw 8-bit bytes",
         "\xF8\xE1"
         "x",
         {kSubstitute, kSubstitute, character('x')}},
        // C0 can begin no character, so each of the two bytes is a stray one of its own.
        {"overlong form of a control byte", "\xC0\x81", {kSubstitute, kSubstitute}},
        {"keys in order",
         "ab\033[Ac",
         {character('a'), character('b'), key(PcKey::Up), character('c')}},
    });
}

// Control bytes keep the alphabet's order, so Ctrl with the n-th letter is kCtrlA + n - 1: 0x03 is
// + 2 and 0x1A is + 25. Tab, BS and CR are expected as the keys of their own, DEL becomes
// Backspace, and NUL, which a terminal sends for Ctrl+Space, becomes a space.
TEST(TerminalInputParser, ControlBytesAreThePcControlCodes) {
    expect_keys({
        {"carriage return is Enter", "\r", {character(pc_key::kEnter)}},
        {"tab", "\t", {character(pc_key::kTab)}},
        {"DEL is Backspace", "\x7F", {character(pc_key::kBackspace)}},
        {"BS is Backspace", "\b", {character(pc_key::kBackspace)}},
        {"Ctrl+C is a key", "\x03", {character(pc_key::kCtrlA + 2)}},
        {"Ctrl+A and Ctrl+Z",
         "\x01\x1A",
         {character(pc_key::kCtrlA), character(pc_key::kCtrlA + 25)}},
        {"line feed of Ctrl+J", "\n", {character(pc_key::kCtrlEnter)}},
        {"NUL of Ctrl+Space", "\0"sv, {character(pc_key::kSpace)}},
        {"Ctrl with \\ ] ^ _",
         "\x1C\x1D\x1E\x1F",
         {character(pc_key::kCtrlBackslash), character(pc_key::kCtrlRightBracket),
          character(pc_key::kCtrl6), character(pc_key::kCtrlMinus)}},
    });
}

// Four forms lead to the same keys: ESC [ letter, ESC O letter, ESC [ number ~, and ESC [ [
// letter. The numbers of the function keys have gaps: F5 is 15 but F6 is 17, and F10 is 21 but F11
// is 23. A table indexed by number must leave 16 and 22 out.
TEST(TerminalInputParser, SequencesOfTheKeysWithoutACharacter) {
    expect_keys({
        {"arrows",
         "\033[A\033[B\033[C\033[D",
         {key(PcKey::Up), key(PcKey::Down), key(PcKey::Right), key(PcKey::Left)}},
        {"arrows of the cursor keys' application mode",
         "\033OA\033OD",
         {key(PcKey::Up), key(PcKey::Left)}},
        {"Home and End by letter",
         "\033[H\033[F\033OH\033OF",
         {key(PcKey::Home), key(PcKey::End), key(PcKey::Home), key(PcKey::End)}},
        {"Home and End by number",
         "\033[1~\033[7~\033[4~\033[8~",
         {key(PcKey::Home), key(PcKey::Home), key(PcKey::End), key(PcKey::End)}},
        {"editing keys",
         "\033[2~\033[3~\033[5~\033[6~",
         {key(PcKey::Ins), key(PcKey::Del), key(PcKey::PgUp), key(PcKey::PgDn)}},
        {"F1 to F4",
         "\033OP\033OQ\033OR\033OS",
         {key(PcKey::F1), key(PcKey::F2), key(PcKey::F3), key(PcKey::F4)}},
        {"F1 to F4 by number",
         "\033[11~\033[12~\033[13~\033[14~",
         {key(PcKey::F1), key(PcKey::F2), key(PcKey::F3), key(PcKey::F4)}},
        {"the Linux console's F1 to F5",
         "\033[[A\033[[B\033[[C\033[[D\033[[E",
         {key(PcKey::F1), key(PcKey::F2), key(PcKey::F3), key(PcKey::F4), key(PcKey::F5)}},
        {"F5 to F12",
         "\033[15~\033[17~\033[18~\033[19~\033[20~\033[21~\033[23~\033[24~",
         {key(PcKey::F5), key(PcKey::F6), key(PcKey::F7), key(PcKey::F8), key(PcKey::F9),
          key(PcKey::F10), key(PcKey::F11), key(PcKey::F12)}},
        {"back-tab", "\033[Z", {extended(pc_key::kShiftTab)}},
    });
}

// The second value is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8. So 6 is 5 + 1, Ctrl with
// Shift, and 7 is 6 + 1, Ctrl with Alt. A PC has one code per key and shift state, so one shift
// key must win: Alt before Ctrl, and Ctrl before Shift. 9 is Meta alone and leaves the plain key.
TEST(TerminalInputParser, ModifierParameterPicksThePcVariant) {
    expect_keys({
        {"Shift+F1", "\033[1;2P", {key(PcKey::F1, kShift)}},
        {"Alt+F12", "\033[24;3~", {key(PcKey::F12, kAlt)}},
        {"Ctrl+Left", "\033[1;5D", {key(PcKey::Left, kCtrl)}},
        {"Ctrl+Home", "\033[1;5H", {key(PcKey::Home, kCtrl)}},
        {"Ctrl+F5", "\033[15;5~", {key(PcKey::F5, kCtrl)}},
        {"Ctrl+Shift+F2: Ctrl wins", "\033[1;6Q", {key(PcKey::F2, kCtrl)}},
        {"Ctrl+Alt+F3: Alt wins", "\033[1;7R", {key(PcKey::F3, kAlt)}},
        {"Meta alone is no PC shift", "\033[1;9S", {key(PcKey::F4)}},
        {"Shift+Up has no code of its own", "\033[1;2A", {key(PcKey::Up)}},
        {"empty first value", "\033[;5C", {key(PcKey::Right, kCtrl)}},
    });
}

// An unknown sequence must be swallowed whole, and the letter typed after it shows that reading
// resumes at the right byte. The old mouse report has three bytes after ESC [ M whatever they are,
// so ESC [ A there is no arrow. Modifier 17 would be 16 + 1, past the four known bits. The long
// number ends in 11, which would be F1 if its length were ignored, and the twenty nines do not fit
// in 64 bits.
TEST(TerminalInputParser, UnknownSequencesGiveNothing) {
    expect_keys({
        {"mouse report, SGR form", "\033[<0;12;5Mx", {character('x')}},
        {"mouse report, old form", "\033[M !!x", {character('x')}},
        {"mouse report, old form, bytes like a sequence", "\033[M\033[Ax", {character('x')}},
        {"focus in and out", "\033[I\033[Oy", {character('y')}},
        {"device attributes", "\033[?64;1;2;6;22c", {}},
        {"unknown number", "\033[99~\033[16~", {}},
        {"unknown final byte", "\033[5X\033Ox", {}},
        {"a key's sequence with an intermediate byte", "\033[1 A", {}},
        {"three values", "\033[1;2;5A", {}},
        {"modifier out of range", "\033[1;17A", {}},
        {"value far out of range", "\033[99999999999999999999~", {}},
        {"too long, read to its end",
         "\033[00000000000000000000000000000000011~z",
         {character('z')}},
    });
}

// In "\033[1\rA" the Enter cannot belong to a sequence, so what was held comes out as keys: [
// (Alt+[ has no code of its own), 1, then Enter. The A after it is a plain letter and no longer
// the end of an arrow's sequence. After ESC O the held part is Alt+O, which does have a code.
TEST(TerminalInputParser, ByteThatNoSequenceHoldsEndsItAsTyped) {
    // Alt with [ or O, then what followed it, then the byte: nothing typed is lost.
    expect_keys({
        {"Ctrl+C",
         "\033[1;\x03",
         {character('['), character('1'), character(';'), character(pc_key::kCtrlA + 2)}},
        {"Enter, then what followed",
         "\033[1\rA",
         {character('['), character('1'), character(pc_key::kEnter), character('A')}},
        {"Backspace after ESC O", "\033O\x7F", {alt_letter('o'), character(pc_key::kBackspace)}},
        {"ESC begins the next sequence",
         "\033[1;5\033[B",
         {character('['), character('1'), character(';'), character('5'), key(PcKey::Down)}},
        {"ESC in the Linux console's sequence",
         "\033[[\033[A",
         {character('['), character('['), key(PcKey::Up)}},
        {"a character", "\033[2\xC3\xA9", {character('['), character('2'), character(0x82)}},
    });
}

// An octal escape takes at most three digits, so "\0331" is ESC followed by the character 1.
TEST(TerminalInputParser, EscapeWithAKeyIsAltWithIt) {
    expect_keys({
        {"Alt+letter", "\033a\033z", {alt_letter('a'), alt_letter('z')}},
        {"Alt+Shift+letter", "\033Q", {alt_letter('q')}},
        {"Alt+top row",
         "\0331\0330\033-\033=",
         {alt_top_row('1'), alt_top_row('0'), alt_top_row('-'), alt_top_row('=')}},
        {"Esc at the end, once it has waited", "ab\033", {character('a'), character('b'), kEsc}},
    });
}

// Alt with keys as xterm, tmux (send-keys M-...), rxvt and the Linux console send them, and the
// keystrokes a PC gives for them: 0 and the Alt code where the PC keyboard has one, else the key
// as without Alt. Never Esc and then the key.
TEST(TerminalInputParser, AltAsRealTerminalsSendIt) {
    // Codes are plain numbers here, so these cases do not lean on the keyboard's table. A second
    // ESC is decided by what follows it: ESC ESC [ A is Alt+Up, one key, while ESC ESC a is
    // Alt+Esc and then an a. With nothing after ESC ESC [, it is Alt+Esc and then the bracket.
    expect_keys({
        {"Alt+Enter: xterm, tmux M-Enter, the Linux console", "\033\r", {character(13)}},
        {"Alt+Space: tmux M-Space", "\033 ", {character(32)}},
        {"Alt+Tab: tmux M-Tab", "\033\t", {character(9)}},
        {"Alt+Backspace: xterm, tmux M-BSpace, the Linux console", "\033\x7F", {character(8)}},
        {"Alt+Backspace where Backspace sends BS", "\033\b", {character(8)}},
        {"Alt+Esc: xterm, tmux M-Escape", "\033\033", {character(27)}},
        {"Ctrl+Alt+A, C, Z: tmux C-M-a ...",
         "\033\x01\033\x03\033\x1A",
         {extended(30), extended(46), extended(44)}},
        {"Ctrl+Alt+Space", "\033\0"sv, {character(32)}},
        {"Ctrl+Alt+J", "\033\n", {character(10)}},
        {"Ctrl+Alt+- and Ctrl+Alt+\\", "\033\x1F\033\x1C", {extended(130), character(28)}},
        {"Alt with punctuation",
         "\033;\033,\033.\033/\033'\033`\033\\\033]\033!",
         {character(';'), character(','), character('.'), character('/'), character('\''),
          character('`'), character('\\'), character(']'), character('!')}},
        {"Alt with a letter and the top row",
         "\033a\033A\033m\0331\0330\033-\033=",
         {extended(30), extended(30), extended(50), extended(120), extended(129), extended(130),
          extended(131)}},
        {"Alt with a character beyond ASCII", "\033\xC3\xA9", {character(0x82)}},
        {"Alt+[, nothing after it", "\033[", {character('[')}},
        {"Alt+Shift+O, nothing after it", "\033O", {extended(24)}},
        {"xterm, tmux: Alt+Up, Alt+F1, Alt+F5",
         "\033[1;3A\033[1;3P\033[15;3~",
         {extended(72), extended(104), extended(108)}},
        {"rxvt: Alt+Up, Alt+F1, Alt+Shift+Tab",
         "\033\033[A\033\033[11~\033\033[Z",
         {extended(72), extended(104), extended(15)}},
        {"Alt with the cursor keys' application mode",
         "\033\033OA\033\033OP",
         {extended(72), extended(104)}},
        {"Alt with the Linux console's F2", "\033\033[[B", {extended(105)}},
        {"Alt+Esc twice", "\033\033\033\033", {character(27), character(27)}},
        {"Alt+Esc, then a key", "\033\033a", {character(27), character('a')}},
        {"Alt+Esc, then [ at the end", "\033\033[", {character(27), character('[')}},
    });
}

// xterm's Alt with a key by default: the key's byte with its eighth bit set, sent as a
// character U+0080 to U+00FF. Where code page 437 has no such character, it is that key with
// Alt; where it has one (an e acute, as a French keyboard types it), it is typed, unless the
// terminal says that it sends Alt so (xterm's meta mode), when every one of them is Alt.
TEST(TerminalInputParser, EightBitAltIsThatKeyWithAlt) {
    // x is 0x78; with the eighth bit set it is 0xF8, which is sent as U+00F8, in UTF-8 C3 B8.
    // Control bytes shift the same way: ESC 0x1B becomes 0x9B, and Ctrl+A 0x01 becomes 0x81. None
    // of these characters is in code page 437, so there is no typed character to confuse them
    // with.
    const std::vector<Case> outside_code_page = {
        {"Alt+x as o with a stroke", "\xC3\xB8", {alt_letter('x')}},
        {"Alt+c, p, u",
         "\xC3\xA3\xC3\xB0\xC3\xB5",
         {alt_letter('c'), alt_letter('p'), alt_letter('u')}},
        {"Alt+3, 4, 6, 8, 9",
         "\xC2\xB3\xC2\xB4\xC2\xB6\xC2\xB8\xC2\xB9",
         {alt_top_row('3'), alt_top_row('4'), alt_top_row('6'), alt_top_row('8'),
          alt_top_row('9')}},
        {"Alt+- as a soft hyphen", "\xC2\xAD", {alt_top_row('-')}},
        {"Alt+Esc, Alt+Enter: C1 characters", "\xC2\x9B\xC2\x8D", {kEsc, character(13)}},
        {"Alt+. and Alt+/", "\xC2\xAE\xC2\xAF", {character('.'), character('/')}},
        {"Ctrl+Alt+A", "\xC2\x81", {alt_letter('a')}},
        {"Alt with ESC before it too", "\033\xC3\xB8", {alt_letter('x')}},
    };
    expect_keys(outside_code_page);
    // The terminal's mode must make no difference for these, because they mean Alt either way.
    expect_keys(outside_code_page, true);
    // Without the mode, a character that the code page has wins over Alt: U+00E9 would also be i
    // (0x69) with its eighth bit set, but is taken as typed.
    expect_keys({
        {"e acute typed", "\xC3\xA9", {character(0x82)}},
        {"capital N with tilde typed", "\xC3\x91", {character(0xA5)}},
        {"euro sign, beyond Latin-1", "\xE2\x82\xAC", {kSubstitute}},
    });
    // The same bytes now mean Alt: C3 A9 is i, and C3 91 is U+00D1, Q (0x51) with the eighth bit.
    // The euro sign lies above U+00FF, so it cannot be a key with that bit and stays a substitute
    // in both modes.
    expect_keys(
        {
            {"Alt+i", "\xC3\xA9", {alt_letter('i')}},
            {"Alt+Shift+Q", "\xC3\x91", {alt_letter('q')}},
            {"Alt+1", "\xC2\xB1", {alt_top_row('1')}},
            {"Alt+; and Alt+Space", "\xC2\xBB\xC2\xA0", {character(';'), character(32)}},
            {"euro sign, beyond Latin-1", "\xE2\x82\xAC", {kSubstitute}},
        },
        true);
}

// rxvt, the Linux console and xterm's keypad send some keys in forms of their own.
TEST(TerminalInputParser, OtherTerminalsFormsOfTheirKeys) {
    // The shift key is in the last byte here: a lower-case letter is Shift after ESC [ but Ctrl
    // after ESC O, and after a number $ is Shift, ^ is Ctrl and @ is both. Number 25 is already
    // Shift+F3, so 25^ is Ctrl+Shift+F3. A $ ends the sequence after a single key number, hence
    // the x after Shift+Ins is typed, but in ESC [ 1;2$y the sequence runs on to the y.
    expect_keys({
        {"rxvt: Shift with the arrows",
         "\033[a\033[b\033[c\033[d",
         {key(PcKey::Up, kShift), key(PcKey::Down, kShift), key(PcKey::Right, kShift),
          key(PcKey::Left, kShift)}},
        {"rxvt: Ctrl with the arrows",
         "\033Oa\033Ob\033Oc\033Od",
         {key(PcKey::Up, kCtrl), key(PcKey::Down, kCtrl), key(PcKey::Right, kCtrl),
          key(PcKey::Left, kCtrl)}},
        {"rxvt: Alt with Ctrl+Up and Shift+Left",
         "\033\033Oa\033\033[d",
         {key(PcKey::Up, {.ctrl = true, .alt = true}), key(PcKey::Left, kAlt)}},
        {"keypad 5 with Num Lock off: xterm, the Linux console, rxvt",
         "\033[E\033OE\033[G\033Ou",
         {extended(76), extended(76), extended(76), extended(76)}},
        {"keypad 5 with shift keys", "\033[1;5E\033[1;2E", {extended(76), extended(76)}},
        {"rxvt: Shift with F3 to F10",
         "\033[25~\033[26~\033[28~\033[29~\033[31~\033[32~\033[33~\033[34~",
         {key(PcKey::F3, kShift), key(PcKey::F4, kShift), key(PcKey::F5, kShift),
          key(PcKey::F6, kShift), key(PcKey::F7, kShift), key(PcKey::F8, kShift),
          key(PcKey::F9, kShift), key(PcKey::F10, kShift)}},
        {"rxvt: Shift with numbered keys",
         "\033[2$\033[3$\033[7$\033[8$\033[23$\033[24$",
         {key(PcKey::Ins, kShift), key(PcKey::Del, kShift), key(PcKey::Home, kShift),
          key(PcKey::End, kShift), key(PcKey::F11, kShift), key(PcKey::F12, kShift)}},
        {"rxvt: Ctrl with numbered keys",
         "\033[5^\033[11^\033[24^",
         {key(PcKey::PgUp, kCtrl), key(PcKey::F1, kCtrl), key(PcKey::F12, kCtrl)}},
        {"rxvt: Ctrl+Shift with numbered keys, and with F3",
         "\033[23@\033[25^",
         {key(PcKey::F11, {.shift = true, .ctrl = true}),
          key(PcKey::F3, {.shift = true, .ctrl = true})}},
        {"rxvt: Alt+Shift+Del", "\033\033[3$", {key(PcKey::Del, {.shift = true, .alt = true})}},
        {"rxvt: a key right after Shift+Ins",
         "\033[2$x",
         {key(PcKey::Ins, kShift), character('x')}},
        {"no key of these forms", "\033[99$\033[1;2$y\033[e\033Oe\033[5G\033[u", {}},
    });
}

TEST(TerminalInputParser, LoneEscapeWaitsForWhatFollows) {
    TerminalInputParser keys;
    Recorder recorder;
    EXPECT_EQ(keys.deadline(), std::nullopt);
    keys.read(bytes_of("\033"), ms(1000), recorder);
    // The wait is 50 ms from the read that brought the ESC. The host can sleep until this time and
    // then flush.
    EXPECT_EQ(keys.deadline(), ms(1050));
    // One nanosecond early, the ESC must stay held; at the deadline itself the next flush gives it
    // out.
    keys.flush(ms(1050) - 1, recorder);
    EXPECT_EQ(describe(recorder.keys), "nothing");
    keys.flush(ms(1050), recorder);
    EXPECT_EQ(describe(recorder.keys), describe({kEsc}));
    EXPECT_EQ(keys.deadline(), std::nullopt);
    // A late flush finds nothing held and must not give the Esc a second time.
    keys.flush(ms(2000), recorder);
    EXPECT_EQ(recorder.keys.size(), 1u);
}

// Bytes that were waiting while the host was busy count from the earliest they may have come:
// a held arrow's repeats split as ESC | [A ESC | [B stay arrows, even read late.
TEST(TerminalInputParser, BytesWaitingSinceBeforeTheDeadlineFollowTheLoneEscape) {
    TerminalInputParser keys;
    Recorder recorder;
    keys.read(bytes_of("\033"), ms(0), recorder);
    // The two times are the earliest the bytes may have come and the time of the read. 10 ms lies
    // before the first ESC's deadline of 50 ms, so [A completes the arrow although it is read at
    // 200 ms. The ESC at the end is held from the read time instead, until 200 + 50 = 250 ms.
    keys.read(bytes_of("[A\033"), ms(10), ms(200), recorder);
    EXPECT_EQ(describe(recorder.keys), describe({key(PcKey::Up)}));
    EXPECT_EQ(keys.deadline(), ms(250)) << "the new ESC waits from its read";
    keys.read(bytes_of("[B"), ms(220), recorder);
    EXPECT_EQ(describe(recorder.keys), describe({key(PcKey::Up), key(PcKey::Down)}));
    // Bytes that came only after the time had run out follow an Esc.
    keys.read(bytes_of("\033"), ms(300), recorder);
    // The ESC of 300 ms ran out at 350 ms, and the a came at 360 ms at the earliest. So Esc is
    // given first, by the read itself and without a flush in between.
    keys.read(bytes_of("a"), ms(360), ms(400), recorder);
    EXPECT_EQ(describe(recorder.keys),
              describe({key(PcKey::Up), key(PcKey::Down), kEsc, character('a')}));
}

// Bytes read while the game could not take keys leave nothing begun behind them.
TEST(TerminalInputParser, DiscardForgetsWhatWasBegun) {
    // One start for each state the parser can be left in: a lone ESC, ESC [, a sequence within its
    // values, half a character, and a mouse report with two of its three bytes still to come.
    for (const std::string_view begun : {"\033"sv, "\033["sv, "\033[1;"sv, "\xc3"sv, "\033[M!"sv}) {
        TerminalInputParser keys;
        Recorder recorder;
        keys.read(bytes_of(begun), 0, recorder);
        // It takes no sink, so what was begun is dropped and not given out as keys. If it were
        // kept, the A would come with other keys before it, such as a substitute for the half
        // character.
        keys.discard();
        EXPECT_EQ(keys.deadline(), std::nullopt);
        keys.read(bytes_of("A"), ms(100), recorder);
        keys.flush(ms(200), recorder);
        EXPECT_EQ(describe(recorder.keys), describe({character('A')}))
            << testing::PrintToString(begun);
    }
}

// Two ESCs within the wait are Alt with Esc, one keystroke, once the second has waited.
TEST(TerminalInputParser, SecondEscapeWaitsFromItsOwnTime) {
    TerminalInputParser keys;
    Recorder recorder;
    keys.read(bytes_of("\033"), 0, recorder);
    keys.read(bytes_of("\033"), ms(30), recorder);
    EXPECT_EQ(describe(recorder.keys), "nothing");
    // The deadline moves to 30 + 50 = 80 ms. If the first ESC's 50 ms still held, the pair would
    // be cut off before a sequence that starts with the second ESC could follow.
    EXPECT_EQ(keys.deadline(), ms(80));
    keys.flush(ms(80) - 1, recorder);
    EXPECT_EQ(describe(recorder.keys), "nothing");
    keys.flush(ms(80), recorder);
    EXPECT_EQ(describe(recorder.keys), describe({character(27)}));
    EXPECT_EQ(keys.deadline(), std::nullopt);
}

// Reads at given times, a flush where a step has no bytes.
struct Step {
    // Counted from 0 at the start of the case; the steps are written in the order of time.
    Nanoseconds at;
    std::string_view bytes;
};

struct TimedCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Keystroke> expected;
};

// The edge is tested from both sides: an a read 49 ms after ESC is Alt+A, one read at 50 ms is Esc
// and then a. Only what begins with ESC has this limit. Half a character waits however long it
// takes, 300 and 500 ms here, because its first byte cannot be a key by itself.
TEST(TerminalInputParser, SplitOverReadsWithPausesBetween) {
    const TimedCase cases[] = {
        {"sequence split after ESC [", {{0, "\033["}, {ms(30), "A"}}, {key(PcKey::Up)}},
        {"sequence split in its parameters",
         {{0, "\033[1;"}, {ms(49), "5C"}},
         {key(PcKey::Right, kCtrl)}},
        {"sequence split after ESC O", {{0, "\033O"}, {ms(40), "P"}}, {key(PcKey::F1)}},
        {"Linux console's sequence split", {{0, "\033[["}, {ms(45), "E"}}, {key(PcKey::F5)}},
        {"rxvt's Shift+Ins split", {{0, "\033[2"}, {ms(20), "$"}}, {key(PcKey::Ins, kShift)}},
        {"xterm's Alt+x split", {{0, "\xC3"}, {ms(300), "\xB8"}}, {alt_letter('x')}},
        {"rxvt's Alt+Left split", {{0, "\033\033["}, {ms(30), "D"}}, {extended(75)}},
        {"character split", {{0, "\xE2\x94"}, {ms(500), "\x80"}}, {character(0xC4)}},
        {"Alt within the wait", {{0, "\033"}, {ms(49), "a"}}, {alt_letter('a')}},
        {"key after the wait, read before a flush",
         {{0, "\033"}, {ms(50), "a"}},
         {kEsc, character('a')}},
        {"bracket after the wait",
         {{0, "\033"}, {ms(80), "[A"}},
         {kEsc, character('['), character('A')}},
        {"flush before the wait is over",
         {{0, "\033"}, {ms(20), ""}, {ms(40), "["}, {ms(45), "B"}},
         {key(PcKey::Down)}},
        {"flushed, then a key", {{0, "\033"}, {ms(60), ""}, {ms(70), "a"}}, {kEsc, character('a')}},
        // Alt+[ and Alt+Shift+O do not take the keys typed after them.
        {"Alt+[, then a key", {{0, "\033["}, {ms(200), "A"}}, {character('['), character('A')}},
        {"Alt+[, flushed, then a key",
         {{0, "\033["}, {ms(50), ""}, {ms(300), "x"}},
         {character('['), character('x')}},
        {"Alt+[ and digits, the wait over before the sequence's end",
         {{0, "\033[1;"}, {ms(120), "5C"}},
         {character('['), character('1'), character(';'), character('5'), character('C')}},
        {"Alt+Shift+O, then a key", {{0, "\033O"}, {ms(90), "P"}}, {extended(24), character('P')}},
        {"Alt+[ and [, then a key",
         {{0, "\033[["}, {ms(70), "E"}},
         {character('['), character('['), character('E')}},
        {"Alt+Esc, then keys",
         {{0, "\033\033"}, {ms(80), "[A"}},
         {character(27), character('['), character('A')}},
    };
    for (const TimedCase& c : cases) {
        TerminalInputParser keys;
        Recorder recorder;
        for (const Step& step : c.steps) {
            // Empty bytes cannot stand for a read of nothing in these tables, since they select
            // the flush.
            if (step.bytes.empty()) {
                keys.flush(step.at, recorder);
            } else {
                keys.read(bytes_of(step.bytes), step.at, recorder);
            }
        }
        EXPECT_EQ(describe(recorder.keys), describe(c.expected)) << c.name;
        // Each case must end with nothing held, which also shows that its steps ran long enough
        // for every key to come out.
        EXPECT_EQ(keys.deadline(), std::nullopt) << c.name;
    }
}

// The terminal's answer to the host's status request, ESC [ 0 n, is counted and is no key, read
// at once or a byte a read; right after a lone ESC it leaves that ESC the Esc key.
TEST(TerminalInputParser, TheStatusAnswerIsNoKey) {
    struct AnswerCase {
        const char* name;
        std::string_view bytes;
        std::vector<Keystroke> expected;
        int answers;
    };
    // ESC before the answer is not taken as Alt, unlike ESC before an arrow's sequence:
    // "\033\033[0n" gives Esc and one answer. Only the value 0 counts, so ESC [ 3 n and ESC [ 5 n
    // are swallowed like unknown sequences.
    const AnswerCase cases[] = {
        {"the answer", "\033[0n", {}, 1},
        {"between keys", "a\033[0nb", {character('a'), character('b')}, 1},
        {"two answers", "\033[0n\033[0n", {}, 2},
        {"after a lone ESC", "\033\033[0n", {kEsc}, 1},
        {"between lone ESCs", "\033\033[0n\033", {kEsc, kEsc}, 1},
        {"after an arrow", "\033[A\033[0n", {key(PcKey::Up)}, 1},
        {"a request, not an answer", "\033[5n", {}, 0},
        {"another report", "\033[3n", {}, 0},
    };
    for (const AnswerCase& c : cases) {
        for (const bool byte_reads : {false, true}) {
            TerminalInputParser keys;
            Recorder recorder;
            if (byte_reads) {
                for (std::size_t i = 0; i < c.bytes.size(); ++i) {
                    keys.read(bytes_of(c.bytes.substr(i, 1)), 0, recorder);
                }
            } else {
                keys.read(bytes_of(c.bytes), 0, recorder);
            }
            // Needed for the case that ends in a lone ESC, whose second Esc comes out only once
            // the wait is over.
            keys.flush(TerminalInputParser::kLoneEscWait, recorder);
            EXPECT_EQ(describe(recorder.keys), describe(c.expected))
                << c.name << (byte_reads ? ", a byte a read" : "");
            EXPECT_EQ(keys.take_status_answers(), c.answers) << c.name;
            // Taking the count resets it, so a host that asks again does not see an old answer as
            // a new one.
            EXPECT_EQ(keys.take_status_answers(), 0) << c.name << ": taken once";
        }
    }
}

}  // namespace

}  // namespace garvok
