// A service error ends the program: the text screen is put back and the error reported.

#include <gtest/gtest.h>

#include "game/program.h"
#include "platform/machine/error.h"
#include "platform/machine/screen/display.h"

namespace garvok {
namespace {

TEST(ServiceErrors, AreReportedWithTheTextScreenRestoredAndStatusOne) {
    Display display;
    display.set_graphics_mode();
    // The whole 320 by 200 area is filled first, so the text mode checked at the end can only come
    // from the report putting it back.
    display.fill_box(0, 0, 319, 199);
    try {
        // The last argument, 999, is what gets refused with error 5; the coordinates lie on the
        // screen. FAIL() returns from the test, so a call that came back quietly could not pass.
        display.draw_line(0, 0, 1, 1, 999);
        FAIL() << "no error";
    } catch (const ServiceError& error) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(report_service_error(display, error), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error 5: Illegal function call\n");
    }
    EXPECT_FALSE(display.in_graphics_mode());
    EXPECT_EQ(display.columns(), 40);
    EXPECT_EQ(display.cell(1, 1).foreground, 7);
}

TEST(ServiceErrors, CarryTheirNumbersAndMessages) {
    const std::vector<std::pair<void (*)(), std::pair<int, std::string>>> errors = {
        {raise_illegal_function_call, {5, "Illegal function call"}},
        {raise_out_of_memory, {7, "Out of memory"}},
        {raise_type_mismatch, {13, "Type mismatch"}},
    };
    for (const auto& [raise, expected] : errors) {
        try {
            raise();
        } catch (const ServiceError& error) {
            EXPECT_EQ(error.number(), expected.first);
            // The right side is a std::string, so the message is compared by its characters and
            // not by its address.
            EXPECT_EQ(error.what(), expected.second);
        }
    }
}

}  // namespace
}  // namespace garvok
