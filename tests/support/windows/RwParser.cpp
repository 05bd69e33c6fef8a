// rw-parser runs under node, which the Windows test run under wine does not
// have: the tests that use it are Linux's.
#include "tests/support/RwParser.h"

namespace korvel_test {

bool rwParserAvailable() { return false; }

RwParserResult readWithRwParser(const std::string&)
{
    RwParserResult result;
    result.message = "rw-parser is not available on this system";
    return result;
}

} // namespace korvel_test
