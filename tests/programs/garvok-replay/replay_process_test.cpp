// garvok-replay as a process: its command line, output that cannot be written (a reader that
// left early among it), and the warnings for script lines that can never take effect.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/replay_runs.h"
#include "tests/support/shell_text.h"

namespace garvok {
namespace {

using test::first_line;
using test::read_file;
using test::scratch_directory;
using test::shell_quoted;

// Text a failure shows: a message that is not cut would fill the screen many times over.
std::string shown_in_failure(const std::string& text) {
    // Comparisons use the cut text too. A message over 1000 bytes gets the "... (cut)" ending and
    // so cannot equal the short line expected, which means the cut hides no failure.
    constexpr std::size_t kLongest = 1000;
    return text.size() <= kLongest ? text : text.substr(0, kLongest) + "... (cut)";
}

// Runs garvok-replay with `arguments` in `dir`, the script text on standard input and
// standard output sent where `output` says (a shell redirection, or a file of `dir`).
test::CommandRun run_process(const std::vector<std::string>& arguments,
                             const std::filesystem::path& dir, const std::string& input = "",
                             const std::string& output = "") {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the shell opens the file.
    std::ofstream(dir / "stdin.txt") << input;
    std::string command = "cd " + shell_quoted(dir.string()) + " && " + shell_quoted(GARVOK_REPLAY);
    for (const std::string& argument : arguments) {
        command += " " + shell_quoted(argument);
    }
    // `output` goes in unquoted because it is shell syntax, such as ">/dev/full" or ">&-"; the
    // arguments above are quoted so that the shell passes them on byte for byte. The file names
    // are relative and rely on the cd at the front.
    command += " <stdin.txt 2>stderr.txt " + (output.empty() ? ">stdout.txt" : output);
    // When `output` points elsewhere no new stdout.txt is made, and one left by an earlier run in
    // the same folder would be taken for this run's output.
    std::filesystem::remove(dir / "stdout.txt");
    const int raw = std::system(command.c_str());
    test::CommandRun run;
    // -1 stands for a shell that did not exit normally; it matches no status a test expects.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = read_file(dir / "stdout.txt");
    run.err = read_file(dir / "stderr.txt");
    return run;
}

TEST(ReplayProcess, CommandLineTable) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        bool on_stdout;  // else on standard error
        std::string first_line;
    };
    // Follows errors in the command line itself, not a script that cannot be read.
    const std::string hint = "Try 'garvok-replay --help' for more information.";
    // Options count after the script name too, until "--" makes the rest file names. Short options
    // are taken one letter at a time: "-Vx" prints the version before x is looked at, and "-x"
    // followed by a control byte complains of x alone. The names of 100,000 bytes are far over
    // what a file system takes, yet leave the whole command under Linux's 128 KiB limit for one
    // argument, which the text given to the shell must also meet.
    const std::vector<Case> cases = {
        {{"--help"}, 0, true, "Usage: garvok-replay [OPTION]... SCRIPT"},
        {{"-h"}, 0, true, "Usage: garvok-replay [OPTION]... SCRIPT"},
        {{"script.txt", "--help"}, 0, true, "Usage: garvok-replay [OPTION]... SCRIPT"},
        {{"--version"}, 0, true, "garvok-replay " GARVOK_VERSION},
        {{"-V"}, 0, true, "garvok-replay " GARVOK_VERSION},
        {{"-"}, 0, true, "0.000 start"},
        {{"script.txt"}, 0, true, "0.000 start"},
        {{"--", "script.txt"}, 0, true, "0.000 start"},
        {{}, 2, false, "garvok-replay: missing SCRIPT"},
        {{"--frobnicate"}, 2, false, "garvok-replay: unknown option '--frobnicate'"},
        {{"-x", "script.txt"}, 2, false, "garvok-replay: unknown option '-x'"},
        {{"script.txt", "--frob", "b"}, 2, false, "garvok-replay: unknown option '--frob'"},
        {{"-Vx"}, 0, true, "garvok-replay " GARVOK_VERSION},
        {{"-x\x07"}, 2, false, "garvok-replay: unknown option '-x'"},
        {{"-\x07"}, 2, false, "garvok-replay: unknown option '-\\x07'"},
        {{"--version=3"}, 2, false, "garvok-replay: option '--version' takes no value"},
        {{"--help=yes"}, 2, false, "garvok-replay: option '--help' takes no value"},
        {{"script.txt", "more.txt"}, 2, false, "garvok-replay: unexpected argument 'more.txt'"},
        {{"--", "--help"},
         2,
         false,
         "garvok-replay: cannot read --help: No such file or directory"},
        {{"missing.txt"},
         2,
         false,
         "garvok-replay: cannot read missing.txt: No such file or directory"},
        {{"."}, 2, false, "garvok-replay: cannot read .: Is a directory"},
        {{"no\x1b[2Jsuch.txt"},
         2,
         false,
         "garvok-replay: cannot read no\\x1b[2Jsuch.txt: No such file or directory"},
        // Every message is one line of bounded length: a long name is cut.
        {{std::string(100'000, 's')},
         2,
         false,
         "garvok-replay: cannot read " + std::string(80, 's') + "...: File name too long"},
        {{"script.txt", std::string(100'000, 'm')},
         2,
         false,
         "garvok-replay: unexpected argument '" + std::string(80, 'm') + "...'"},
    };
    const auto dir = scratch_directory("command-line");
    // The same script as the one sent to standard input below, so "-" and "script.txt" are
    // expected to print the same first line.
    std::ofstream(dir / "script.txt") << "at 100 key esc\n";
    for (const Case& c : cases) {
        std::string arguments;
        for (const std::string& argument : c.arguments) {
            arguments += " " + argument;
        }
        const std::string shown = shown_in_failure(arguments);
        const auto run = run_process(c.arguments, dir, "at 100 key esc\n");
        EXPECT_EQ(run.status, c.status) << shown;
        EXPECT_EQ(shown_in_failure(first_line(c.on_stdout ? run.out : run.err)), c.first_line)
            << shown;
        // The stream not expected to speak has to stay empty: errors leave standard output alone,
        // and help or a normal run prints no error.
        EXPECT_EQ(shown_in_failure(c.on_stdout ? run.err : run.out), "") << shown;
        // For a misused command line the whole of standard error is compared, so a third line
        // would fail here, as would a missing hint.
        if (c.status == 2 && c.first_line.find("cannot read") == std::string::npos) {
            EXPECT_EQ(shown_in_failure(run.err), c.first_line + "\n" + hint + "\n") << shown;
        }
    }
}

// The file is written under its own name; the log shows the name escaped, so that what a
// terminal would obey is only shown.
TEST(ReplayProcess, TheLogShowsAFileNameWithControlBytesEscaped) {
    const auto dir = scratch_directory("escaped-name");
    const std::string name = "board\x1b[2J.txt";
    const auto run = run_process({"-"}, dir, "at 100 dump " + name + "\nstop 200\n");
    // 3 is the status of a run that ends at its stop line; one ended by the Esc key gives 0.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.out.find("100.000 dump board\\x1b[2J.txt\n"), std::string::npos) << run.out;
    // No raw escape byte may appear anywhere in the log, not just in the dump's own line.
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / name));
}

TEST(ReplayProcess, AScriptOnStandardInputRunsLikeTheSameScriptInAFile) {
    const auto dir = scratch_directory("stdin");
    const std::string script =
        "clock 10:00:00.123456\nat 500 key space\nat 900 key code 27\n"
        "at 900 dump board.txt\nstop 3000\n";
    std::ofstream(dir / "script.txt") << script;
    const auto from_file = run_process({"script.txt"}, dir);
    const std::string file_dump = read_file(dir / "board.txt");
    // Without this the first run's dump would still be there, and the comparison below would pass
    // even if the second run wrote nothing.
    std::filesystem::remove(dir / "board.txt");
    const auto from_input = run_process({"-"}, dir, script);
    EXPECT_EQ(from_input.status, from_file.status);
    EXPECT_EQ(from_input.out, from_file.out);
    EXPECT_NE(from_input.out.find("900.000 key code 27\n"), std::string::npos) << from_input.out;
    EXPECT_EQ(read_file(dir / "board.txt"), file_dump);
    // Two empty dumps would be equal as well, so the comparison above proves something only with
    // this check.
    EXPECT_FALSE(file_dump.empty());
    // Errors in a piped script name "standard input" where the file name would be, with the line
    // number after it as usual.
    const auto faulty = run_process({"-"}, dir, "at 5 key nosuchkey\n");
    EXPECT_EQ(faulty.status, 2);
    EXPECT_EQ(faulty.err,
              "garvok-replay: standard input:1: unknown key name: at 5 key nosuchkey\n");
}

TEST(ReplayProcess, OutputThatCannotBeWrittenIsOneLineWithTheReasonAndStatusTwo) {
    struct Case {
        std::string script;
        // Empty means the usual stdout.txt; anything else is a redirection for run_process.
        std::string output;  // where standard output goes
        std::string error;
    };
    // /dev/full can be opened but refuses each write for lack of space, so its cases test failing
    // writes, while the missing folder and the overlong name fail on opening. A failed screen or
    // dump is reported with the script line that asked for it; a failed log belongs to no line and
    // names none.
    const std::vector<Case> cases = {
        {"at 100 screen /dev/full\nat 200 key esc\n", "",
         "garvok-replay: script.txt:1: cannot write /dev/full: No space left on device"},
        {"at 100 dump /dev/full\nat 200 key esc\n", "",
         "garvok-replay: script.txt:1: cannot write /dev/full: No space left on device"},
        {"at 100 dump no/such/dir/board.txt\nat 200 key esc\n", "",
         "garvok-replay: script.txt:1: cannot write no/such/dir/board.txt: No such file or "
         "directory"},
        // A file name is shown with its control bytes escaped, and cut as script lines are.
        {"at 100 dump no/\x01.txt\n", "",
         "garvok-replay: script.txt:1: cannot write no/\\x01.txt: No such file or directory"},
        // Far longer than the system takes, yet within a script line's limit.
        {"at 100 dump " + std::string(10'000, 'd') + "\n", "",
         "garvok-replay: script.txt:1: cannot write " + std::string(80, 'd') +
             "...: File name too long"},
        {"at 100 screen script.txt/title.png\n", "",
         "garvok-replay: script.txt:1: cannot write script.txt/title.png: Not a directory"},
        // The whole log fits in the stream's buffer: only the final flush fails.
        {"at 200 key esc\n", ">/dev/full",
         "garvok-replay: cannot write the log: No space left on device"},
        // A long log fails while the game still runs.
        {"stop 600000\n", ">/dev/full",
         "garvok-replay: cannot write the log: No space left on device"},
        {"at 100 dump board.txt\nat 200 key esc\n", ">&-",
         "garvok-replay: cannot write the log: Bad file descriptor"},
    };
    const auto dir = scratch_directory("unwritable-output");
    for (const Case& c : cases) {
        std::ofstream(dir / "script.txt") << c.script;
        const auto run = run_process({"script.txt"}, dir, "", c.output);
        EXPECT_EQ(run.status, 2) << c.script;
        // Comparing the whole text, line end included, also shows that the failure is reported
        // once and nothing follows it.
        EXPECT_EQ(shown_in_failure(run.err), c.error + "\n") << shown_in_failure(c.script);
    }
    // Without a standard output the dump did not take its place either.
    EXPECT_FALSE(std::filesystem::exists(dir / "board.txt"));
    // Help has no log, so the message speaks of standard output instead.
    const auto help = run_process({"--help"}, dir, "", ">/dev/full");
    EXPECT_EQ(help.status, 2);
    EXPECT_EQ(help.err, "garvok-replay: cannot write standard output: No space left on device\n");
}

// A reader that takes the first line and leaves: the log is longer than the pipe holds, so
// garvok-replay is still writing when the reader has gone.
TEST(ReplayProcess, AReaderThatLeavesEarlyIsOutputThatCannotBeWritten) {
    const auto dir = scratch_directory("reader-left");
    // Twenty minutes of virtual time, which is what makes the log outgrow the pipe; a short log
    // would fit and the early exit would go unnoticed.
    std::ofstream(dir / "script.txt") << "at 100 key space\nstop 1200000\n";
    // A pipeline's status is that of its last command, head, so the braces let the shell save
    // garvok-replay's own status to a file before it is lost. Both that status and the errors go
    // to files, which keeps them out of the pipe.
    const std::string command = "cd " + shell_quoted(dir.string()) + " && { " +
                                shell_quoted(GARVOK_REPLAY) +
                                " script.txt 2>stderr.txt; echo $? >status.txt; } | head -1 "
                                ">stdout.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(read_file(dir / "stdout.txt"), "0.000 start\n");
    // A process killed by the broken pipe signal would show as 141 here (128 + 13), so 2 means
    // that the failed write was seen and reported.
    EXPECT_EQ(read_file(dir / "status.txt"), "2\n");
    EXPECT_EQ(read_file(dir / "stderr.txt"), "garvok-replay: cannot write the log: Broken pipe\n");
}

TEST(ReplayProcess, LinesThatCanNeverTakeEffectAreWarnedOfAndTheRunIsUnchanged) {
    const auto dir = scratch_directory("never-run");
    // Shared by both runs: the second adds only lines that are replaced or come too late, so all
    // it does must match the first.
    const std::string kept = "clock 10:00:00.00\nat 500 key space\nat 700 dump board.txt\n";
    std::ofstream(dir / "script.txt") << kept << "stop 800\n";
    const auto plain = run_process({"script.txt"}, dir);
    const std::string plain_board = read_file(dir / "board.txt");
    // The second run is measured against this one, so there is no point in going on if it failed
    // or already warned about the shared lines.
    ASSERT_EQ(plain.status, 3);
    ASSERT_EQ(plain.err, "");

    std::ofstream(dir / "script.txt") << "stop 300\n"
                                      << kept << "at 900 screen late.png\n"
                                      << "clock 10:00:00.00\n"
                                      << "at 1000 dump late\x1b[2J.txt\n"
                                      << "stop 800\n";
    const auto warned = run_process({"script.txt"}, dir);
    EXPECT_EQ(warned.status, plain.status);
    EXPECT_EQ(warned.out, plain.out);
    EXPECT_EQ(read_file(dir / "board.txt"), plain_board);
    EXPECT_FALSE(std::filesystem::exists(dir / "late.png"));
    EXPECT_EQ(warned.err,
              "garvok-replay: script.txt:6: warning: replaces the clock line 2, which never takes "
              "effect: clock 10:00:00.00\n"
              "garvok-replay: script.txt:8: warning: replaces the stop line 1, which never takes "
              "effect: stop 800\n"
              "garvok-replay: script.txt:5: warning: after the stop on line 8, never written: at "
              "900 screen late.png\n"
              "garvok-replay: script.txt:7: warning: after the stop on line 8, never written: at "
              "1000 dump late\\x1b[2J.txt\n");
}

// The README's example script: the first block of its script section with a clock line.
std::string readme_example() {
    std::istringstream readme(read_file(std::filesystem::path(GARVOK_SOURCE_DIR) / "README.md"));
    std::string line;
    std::string block;
    bool in_section = false;
    bool in_block = false;
    while (std::getline(readme, line)) {
        if (line.starts_with("## ")) {
            in_section = line == "## Replay scripts";
        } else if (in_section && line.starts_with("```")) {
            // Checked at the closing fence, when the block is complete. A block without a clock
            // line is dropped and the search goes on with the next.
            if (in_block && block.find("\nclock ") != std::string::npos) {
                return block;
            }
            in_block = !in_block;
            // The leading line end lets the search for "\nclock " find a clock on the block's
            // first line too. It stays in the result, so the script starts with an empty line.
            block = "\n";
        } else if (in_block) {
            block += line + "\n";
        }
    }
    // No such block was found; the test stops on the empty text.
    return "";
}

TEST(ReplayProcess, TheReadmeExampleRunsAsPrintedAndWritesEveryFileItNames) {
    const auto dir = scratch_directory("readme");
    const std::string example = readme_example();
    ASSERT_FALSE(example.empty());
    std::ofstream(dir / "example.txt") << example;
    const auto run = run_process({"example.txt"}, dir);
    // 0 and not 3, so the example has to finish by itself before any stop line it holds.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::istringstream lines(example);
    std::string at;
    std::string time;
    std::string what;
    std::string file;
    std::size_t files = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        // A line with fewer than four words fails to extract and is skipped before the old values
        // in these strings are looked at.
        if (fields >> at >> time >> what >> file && at == "at" &&
            (what == "screen" || what == "dump")) {
            ++files;
            EXPECT_TRUE(std::filesystem::exists(dir / file)) << file;
            // The space in front and the line end behind make it match the whole name, not part of
            // a longer one.
            EXPECT_NE(run.out.find(" " + what + " " + file + "\n"), std::string::npos) << file;
        }
    }
    // Keeps the loop from passing without having checked anything, should the example lose its
    // screen and dump lines.
    EXPECT_GE(files, 2u);
}

}  // namespace
}  // namespace garvok
