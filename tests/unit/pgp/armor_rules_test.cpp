/*
 * Tests the repair of PGP armor damaged in transit. RepairArmorLines works on a list of lines,
 * RepairArmorText on CR LF text, and ReadLinePieces splits text into lines the way a 98-character
 * read buffer does. Each damaged block is compared with a clean one of 64-character armor lines, a
 * short last line and a checksum line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pgp/armor_rules.h"

namespace {

using Lines = std::vector<std::string>;

// Returns n copies of c, standing in for armor characters.
std::string Data(char c, size_t n) { return std::string(n, c); }

// A block as PGP writes it: four full armor lines, a short last one, a checksum.
Lines CleanBlock()
{
    return {"-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "",
            Data('a', 64), Data('b', 64), Data('c', 64), Data('d', 64), Data('e', 20), "=AbCd",
            "-----END PGP MESSAGE-----"};
}

// Also checks that repair reports success, so every case given to it must hold both markers.
Lines Repair(const Lines &in)
{
    Lines out;
    EXPECT_TRUE(RepairArmorLines(in, out));
    return out;
}

}  // namespace

TEST(ArmorRepair, UndoesWhatMailersDo)
{
    const Lines clean = CleanBlock();
    // The cases show that added comment lines are dropped, that lines of 60 and 4 are joined back
    // into 64, and that a blank before each dash line is removed. A checksum glued to a full last
    // line goes back on its own line, and letter text around the block comes out once, unchanged.
    struct Case {
        const char *what;
        Lines damaged;
        Lines expected;
    } cases[] = {
        {"untouched block", clean, clean},
        {"two comment lines",
         {"-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "Comment: one", "Comment: two", "", Data('a', 64),
          Data('b', 64), Data('c', 64), Data('d', 64), Data('e', 20), "=AbCd", "-----END PGP MESSAGE-----"},
         clean},
        {"wrapped at 60 columns",
         {"-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "", Data('a', 60), Data('a', 4), Data('b', 60),
          Data('b', 4), Data('c', 60), Data('c', 4), Data('d', 60), Data('d', 4), Data('e', 20), "=AbCd",
          "-----END PGP MESSAGE-----"},
         clean},
        {"indented dash lines",
         {" -----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "", Data('a', 64), Data('b', 64), Data('c', 64),
          Data('d', 64), Data('e', 20), "=AbCd", " -----END PGP MESSAGE-----"},
         clean},
        {"checksum joined to a full last line",
         {"-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "", Data('a', 64), Data('b', 64), Data('c', 64),
          Data('d', 64) + "=AbCd", "-----END PGP MESSAGE-----"},
         {"-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "", Data('a', 64), Data('b', 64), Data('c', 64),
          Data('d', 64), "=AbCd", "-----END PGP MESSAGE-----"}},
        {"text around the block stays, once",
         {"Hi Bob,", "", "-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "", Data('a', 64), Data('b', 64),
          Data('c', 64), Data('d', 64), Data('e', 20), "=AbCd", "-----END PGP MESSAGE-----", "", "-- ", "Alice"},
         {"Hi Bob,", "", "-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "", Data('a', 64), Data('b', 64),
          Data('c', 64), Data('d', 64), Data('e', 20), "=AbCd", "-----END PGP MESSAGE-----", "", "-- ", "Alice"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.expected, Repair(c.damaged)) << c.what;
}

TEST(ArmorRepair, AllDamageAtOnce)
{
    // Wrapped at 60, a comment added, the checksum joined to the full last line.
    Lines damaged = {"-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "Comment: via mailer", "",
                     Data('a', 60), Data('a', 4), Data('b', 60), Data('b', 4), Data('c', 60), Data('c', 4),
                     Data('d', 64) + "=AbCd", "-----END PGP MESSAGE-----"};
    Lines expected = {"-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "", Data('a', 64), Data('b', 64),
                      Data('c', 64), Data('d', 64), "=AbCd", "-----END PGP MESSAGE-----"};
    // The fixes work together: joining 60 + 4 needs the comment line gone, and the glued checksum
    // must split off after the last full line.
    EXPECT_EQ(expected, Repair(damaged));
}

TEST(ArmorRepair, WithoutBothMarkersNothingIsRepaired)
{
    Lines out;
    // A BEGIN without an END, an END without a BEGIN and an empty list all fail, and so does text
    // with no block.
    EXPECT_FALSE(RepairArmorLines({"-----BEGIN PGP MESSAGE-----", "Version: 2.6.3i", "", "abc"}, out));
    EXPECT_FALSE(RepairArmorLines({"abc", "-----END PGP MESSAGE-----"}, out));
    EXPECT_FALSE(RepairArmorLines({}, out));
    std::string repaired;
    EXPECT_FALSE(RepairArmorText("just a letter\r\n", repaired));
}

TEST(ArmorRepair, LinesAreReadInPiecesOf98)
{
    // Both CR LF and LF end a line, and a final line without an end is still returned. A
    // 150-character line comes in pieces of 98 and 52.
    EXPECT_EQ((Lines{"ab", "", "c"}), ReadLinePieces("ab\r\n\r\nc"));
    EXPECT_EQ((Lines{Data('x', 98), Data('x', 52)}), ReadLinePieces(Data('x', 150) + "\r\n"));
    // 98 characters fill the buffer, so the line end comes as a piece of its own.
    EXPECT_EQ((Lines{Data('x', 98), "", "y"}), ReadLinePieces(Data('x', 98) + "\ny\n"));
    // With 97 characters the LF fits in the buffer, so no empty piece follows, unlike the
    // 98-character case above.
    EXPECT_EQ((Lines{Data('x', 97), "y"}), ReadLinePieces(Data('x', 97) + "\ny"));

    std::string repaired;
    // A clean block passes through RepairArmorText unchanged, CR LF line ends included.
    ASSERT_TRUE(RepairArmorText("-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6.3i\r\n\r\n" + Data('a', 64) +
                                    "\r\n=AbCd\r\n-----END PGP MESSAGE-----\r\n",
                                repaired));
    EXPECT_EQ("-----BEGIN PGP MESSAGE-----\r\nVersion: 2.6.3i\r\n\r\n" + Data('a', 64) +
                  "\r\n=AbCd\r\n-----END PGP MESSAGE-----\r\n",
              repaired);
}
