// The kept copies' names, one a number higher where the name is taken.
#include "copiar-registro/share_paths.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/in_memory_windows.h"

namespace {

// Number 1 takes no suffix; 2, 10 and 100 check that NameKeptLog's digits, filled from the back of
// a ten-unit buffer, come out in order for one, two and three digits.
TEST(SharePaths, AKeptCopyIsNumberedFromItsSecond) {
    WidePath folder;
    ClearPath(folder);
    AppendText(folder, u"\\\\?\\UNC\\servidor\\Registros\\AULA-07\\");
    // The folder already ends in a backslash, so the kept copy's prefix follows it directly.
    const std::u16string prefix =
        u"\\\\?\\UNC\\servidor\\Registros\\AULA-07\\Registro de Arranques hasta 2024-03-05 "
        u"09.07.03";
    struct Case {
        uint32_t number;
        std::u16string name;
    };
    const Case cases[] = {
        {1, prefix + u".txt"},
        {2, prefix + u" (2).txt"},
        {10, prefix + u" (10).txt"},
        {100, prefix + u" (100).txt"},
    };
    for (const Case& c : cases) {
        WidePath kept;
        NameKeptLog(folder, u"2024-03-05 09.07.03", c.number, kept);
        EXPECT_EQ(std::u16string(kept.units), c.name);
        // A cut path is never used, so each name must fit whole.
        EXPECT_FALSE(kept.cut);
    }
}

}  // namespace
