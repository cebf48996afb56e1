// The pace of the terminal's output: the next batch once the terminal has answered the last's
// status request, or once the wait for a terminal that may never answer is over.

#include "platform/hosts/terminal/terminal_pace.h"

#include <gtest/gtest.h>

namespace garvok {
namespace {

constexpr Nanoseconds kSecond = kNanosecondsPerSecond;
constexpr Nanoseconds ms(Nanoseconds milliseconds) {
    return milliseconds * kNanosecondsPerMillisecond;
}

TEST(TerminalPace, TheNextBatchWaitsForTheAnswer) {
    TerminalPace pace;
    EXPECT_TRUE(pace.ready(0));
    EXPECT_FALSE(pace.unshown());
    pace.requested(4, 0);  // the first request, alone: its answer is the round trip, 100 ms
    EXPECT_TRUE(pace.unshown());
    EXPECT_FALSE(pace.ready(ms(50)));
    pace.answered(1, ms(100));
    EXPECT_TRUE(pace.heard());
    EXPECT_TRUE(pace.ready(ms(100)));
    EXPECT_FALSE(pace.unshown());
    EXPECT_EQ(pace.gives_up_at(), std::nullopt);
    EXPECT_EQ(pace.batch_limit(), TerminalPace::kSmallestBatch);
    // 1000 bytes answered 1.1 s later: the 996 bytes beyond the first request's took a second
    // on the link, the round trip left out, so a quarter of a second of the link is 249 bytes.
    pace.requested(1000, ms(200));
    EXPECT_FALSE(pace.ready(ms(1000)));
    pace.answered(1, ms(1300));
    EXPECT_EQ(pace.batch_limit(), 249u);
    // Slower now: never less than the least batch.
    pace.requested(250, ms(1400));
    pace.answered(1, ms(2000));
    EXPECT_EQ(pace.batch_limit(), TerminalPace::kSmallestBatch);
    // Answers for more than was asked (one left over from before, say) leave none awaited.
    pace.requested(100, ms(2100));
    pace.answered(3, ms(2200));
    EXPECT_TRUE(pace.ready(ms(2200)));
    EXPECT_FALSE(pace.unshown());
}

// A terminal that answers is waited for as long as the bytes unanswered take at 1200 baud and a
// little more; one never heard from, as long as the last batch takes at 9600 baud, within
// bounds; after that, the next batch goes anyway.
TEST(TerminalPace, TheWaitForAnAnswerEnds) {
    struct Case {
        const char* name;
        bool heard;
        std::size_t bytes;
        Nanoseconds gives_up_after;
    };
    const Case cases[] = {
        {"heard, 1200 bytes", true, 1200, 10 * kSecond + TerminalPace::kHeardSlack},
        {"heard, nothing but the request", true, 4, ms(33) + TerminalPace::kHeardSlack},
        {"not heard, 960 bytes", false, 960, kSecond},
        {"not heard, a few bytes", false, 4, TerminalPace::kUnheardLeast},
        {"not heard, a whole picture", false, 20000, TerminalPace::kUnheardMost},
    };
    for (const Case& c : cases) {
        TerminalPace pace;
        if (c.heard) {
            pace.requested(4, 0);
            pace.answered(1, ms(1));
        }
        const Nanoseconds sent = 5 * kSecond;
        pace.requested(c.bytes, sent);
        ASSERT_TRUE(pace.gives_up_at()) << c.name;
        EXPECT_NEAR(static_cast<double>(*pace.gives_up_at() - sent),
                    static_cast<double>(c.gives_up_after), static_cast<double>(ms(1)))
            << c.name;
        EXPECT_FALSE(pace.ready(sent + c.gives_up_after - ms(2))) << c.name;
        EXPECT_TRUE(pace.ready(sent + c.gives_up_after + ms(1))) << c.name;
    }
}

// A terminal not heard from has nothing known of its link: an update goes whole. Unanswered
// batches add up for one that answers; what is thrown away is awaited no more.
TEST(TerminalPace, BatchesUnansweredAddUpUntilForgotten) {
    TerminalPace pace;
    EXPECT_EQ(pace.batch_limit(), static_cast<std::size_t>(-1));
    pace.requested(4, 0);
    pace.answered(1, ms(100));
    pace.requested(1000, ms(200));
    pace.answered(1, ms(800));  // 996 bytes in half a second, the round trip left out
    pace.requested(1200, kSecond);
    pace.requested(1200, 2 * kSecond);
    EXPECT_EQ(*pace.gives_up_at(), 2 * kSecond + 20 * kSecond + TerminalPace::kHeardSlack);
    // On the way out: as long as 2400 bytes take at the 1992 bytes a second seen, and a little
    // more, within bounds.
    EXPECT_EQ(pace.last_answers_wait(), 2400 * kSecond / 1992 + TerminalPace::kLastAnswersSlack);
    pace.answered(1, 3 * kSecond);
    EXPECT_TRUE(pace.unshown()) << "one answer of two";
    pace.forget();
    EXPECT_FALSE(pace.unshown());
    EXPECT_TRUE(pace.ready(3 * kSecond));
    EXPECT_TRUE(pace.heard());
}

// A link of a set rate and round trip, batches going out alone one after another as the host
// sends them: the way into the game's screen and the first request, the first frame in batches,
// then small changes. Each batch is answered once the link has carried it and the round trip is
// over. The rate reckoned is the link's, so that a batch never holds much more than a quarter
// of a second of it, and the wait for the last answers on the way out is never shorter than the
// bytes unanswered take on it: a small change, whose crossing is little beside the time the
// way in took ahead of the first request, is not taken for a fast link.
TEST(TerminalPace, TheRateIsTheLinksAfterTheWayInAndSmallChanges) {
    struct Link {
        const char* name;
        Nanoseconds bytes_per_second;
        Nanoseconds round_trip;
    };
    const Link links[] = {
        {"9600 baud", 960, 0},
        {"9600 baud far away", 960, ms(100)},
        {"1200 baud", 120, ms(5)},
        {"56 kbit/s", 5600, ms(30)},
    };
    // The way in (21 bytes) and the first request; frames and parts of frames; small changes.
    const std::size_t batches[] = {25, 132, 272, 272, 35, 60, 24, 272, 35, 40};
    for (const Link& link : links) {
        TerminalPace pace;
        Nanoseconds now = 0;
        for (const std::size_t bytes : batches) {
            pace.requested(bytes, now);
            now +=
                link.round_trip + static_cast<Nanoseconds>(bytes) * kSecond / link.bytes_per_second;
            pace.answered(1, now);
            now += ms(20);
        }
        const auto quarter_second =
            static_cast<std::size_t>(link.bytes_per_second * TerminalPace::kBatchTime / kSecond);
        EXPECT_LE(pace.batch_limit(), std::max(quarter_second + 1, TerminalPace::kSmallestBatch))
            << link.name;
        const std::size_t on_its_way = pace.batch_limit();
        pace.requested(on_its_way, now);
        const Nanoseconds crossing =
            static_cast<Nanoseconds>(on_its_way) * kSecond / link.bytes_per_second;
        EXPECT_GE(pace.last_answers_wait(), std::min(crossing + TerminalPace::kLastAnswersSlack,
                                                     TerminalPace::kLastAnswersMost))
            << link.name;
    }
}

}  // namespace
}  // namespace garvok
