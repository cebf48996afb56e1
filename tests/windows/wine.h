#pragma once

#include <string>
#include <vector>

namespace garvok::test {

// The Windows programs as the tests run them: under Wine (GARVOK_WINE, set by CTest with the
// prefix the test run made, WINEPREFIX).

// The shell words that run `program` under Wine.
std::string wine_command(const std::string& program);
// Wine itself, and its arguments for running `program` with `arguments` (for ChildProcess).
std::string wine_program();
std::vector<std::string> wine_arguments(const std::string& program,
                                        const std::vector<std::string>& arguments);
// Ends every Wine process in the prefix, its wineserver last: the end of each test that ran
// Wine.
void end_wine();

}  // namespace garvok::test
