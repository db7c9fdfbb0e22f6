/*
 * Checks the symbol file from both sides: the reader gets files built byte by byte here, and the
 * writer's output is compared with such bytes and also read back. A file passes through the
 * scratch folder, is loaded with readSymbolFile and then queried with symbolLookup and symbolText.
 * The loaded file is state of the process, so the fixture closes it after each test. The last test
 * needs no file and parses a symbol listing held in a string.
 */
#include "TavoEngine/platform/tavoSymbolFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Defined by the linker, not by any source file. Its address is what counts, the start of the
// program image in memory; its value as a char means nothing.
extern "C" char __executable_start;

namespace {

// A symbol file put together field by field, independently of the writer.
struct CSymbolBytes {
    std::vector<uint8_t> bytes;
    // The three number writers put the lowest byte first, whatever the machine's own order:
    // U16(0x1234) appends 0x34, then 0x12.
    void U16(uint16_t v) { for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void U64(uint64_t v) { for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i))); }
    void Header(uint32_t count, uint16_t files, uint32_t textBase, uint64_t imageBase) {
        U32(count);
        U16(files);
        U32(textBase);
        // A filler at header bytes 10 to 13. It is not zero, so files read back with it show that
        // the reader does not depend on it.
        U32(0xAABBCCDD);
        U64(imageBase);
    }
    // Entries stand in pre-order. left counts the entries of the left subtree, which follow
    // directly; the right subtree comes after them. With left 1 at index 0, the left child is
    // entry 1 and the right child entry 2. text is an offset from the text base.
    void Entry(uint64_t address, uint32_t left, uint32_t text, uint16_t line) {
        U64(address);
        U32(left);
        U32(text);
        U16(0xFFFF);
        U16(line);
        U32(0xFFFFFFFF);
    }
    void Text(const char* t) { bytes.insert(bytes.end(), t, t + std::strlen(t)); }
};

// Written into the scratch folder, never the current folder itself.
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories("scratch/symbolFiles");
    const std::string path = "scratch/symbolFiles/" + name;
    // Tests write the same name again with other contents, so the old bytes must go. The stream
    // closes when the function returns, which puts the whole file in place before the caller reads
    // it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string textOf(const CSymbolEntry& e, size_t size = 512) {
    // The filling of 'X' holds no zero, so symbolText has to end the text itself. size must be at
    // least 1 to leave room for that zero.
    std::vector<char> buffer(size, 'X');
    symbolText(e, buffer.data(), buffer.size());
    return buffer.data();
}

// The tree of three addresses: 0x2000 at the root, 0x1000 to its left,
// 0x3000 to its right; one file word before the texts.
CSymbolBytes threeEntryTree() {
    CSymbolBytes f;
    // The text base counts from the start of the file: header, three entries and the 4 bytes of
    // the one file word.
    const uint32_t textBase = static_cast<uint32_t>(kSymbolHeaderSize + 3 * kSymbolEntrySize + 4);
    f.Header(3, 1, textBase, 0);
    f.Entry(0x2000, 1, 0, 20);
    // Text offset 7 is the length of "middle\n"; the next entry's 17 adds the 10 characters of
    // "low;a.cpp\n".
    f.Entry(0x1000, 0, 7, 10);
    f.Entry(0x3000, 0, 17, 30);
    f.U32(0x12345678);
    f.Text("middle\nlow;a.cpp\nhigh\n");
    return f;
}

class SymbolFile : public ::testing::Test {
protected:
    void TearDown() override { closeSymbolFile(); }
};

TEST_F(SymbolFile, LookupFollowsTheTree) {
    ASSERT_TRUE(readSymbolFile(writeFile("three.sym", threeEntryTree().bytes).c_str(), false));
    // An address gets the nearest entry at or below it. One below the lowest entry has none, and
    // it gets the root instead of the lowest leaf.
    struct {
        const char* label;
        uint64_t    address;
        uint64_t    entry;
        const char* text;
        int         line;
    } cases[] = {
        {"inside the root's range", 0x2ABC, 0x2000, "middle", 20},
        {"just below the root", 0x1FFF, 0x1000, "low", 10},
        {"below every entry: the root", 0x0500, 0x2000, "middle", 20},
        {"the root itself", 0x2000, 0x2000, "middle", 20},
        {"a leaf itself", 0x3000, 0x3000, "high", 30},
        {"above every entry", 0xFFFFFF, 0x3000, "high", 30},
        {"the lowest leaf", 0x1000, 0x1000, "low", 10},
    };
    for (const auto& c : cases) {
        const CSymbolEntry& e = symbolLookup(c.address);
        EXPECT_EQ(e.address, c.entry) << c.label;
        EXPECT_EQ(e.line, c.line) << c.label;
        EXPECT_EQ(textOf(e), c.text) << c.label;
    }
}

TEST_F(SymbolFile, TextIsOneLineCutAtSemicolonAndBuffer) {
    ASSERT_TRUE(readSymbolFile(writeFile("three.sym", threeEntryTree().bytes).c_str(), false));
    EXPECT_EQ(textOf(symbolLookup(0x1000)), "low");            // ";a.cpp" cut off
    EXPECT_EQ(textOf(symbolLookup(0x2000), 4), "mid");         // at most size - 1 characters
    EXPECT_EQ(textOf(symbolLookup(0x3000), 1), "");
}

TEST_F(SymbolFile, WithoutAFileEveryLookupIsUnknown) {
    EXPECT_FALSE(readSymbolFile("no-such-file.sym", true));
    EXPECT_FALSE(symbolFileLoaded());
    const CSymbolEntry& e = symbolLookup(0x2000);
    EXPECT_EQ(e.address, 0u);
    EXPECT_EQ(e.line, 0);
    EXPECT_EQ(textOf(e), "<unknown>");
    EXPECT_EQ(textOf(e, 4), "<un");
}

TEST_F(SymbolFile, InconsistentFilesAreRefusedWhole) {
    struct {
        const char*  label;
        CSymbolBytes file;
    } cases[4];
    cases[0].label = "header cut short";
    cases[0].file = threeEntryTree();
    // The header takes 22 bytes (4 + 2 + 4 + 4 + 8), so 20 cut into its last field.
    cases[0].file.bytes.resize(20);

    cases[1].label = "more entries than the file holds";
    cases[1].file.Header(1000, 0, 0, 0);
    cases[1].file.Entry(0x1000, 0, 0, 1);

    cases[2].label = "left subtree past the table";
    cases[2].file.Header(2, 0, static_cast<uint32_t>(kSymbolHeaderSize + 2 * kSymbolEntrySize), 0);
    // With two entries the root can have at most one to its left; a count of 2 would point past
    // the table.
    cases[2].file.Entry(0x2000, 2, 0, 0);
    cases[2].file.Entry(0x1000, 0, 0, 0);
    cases[2].file.Text("a\n");

    cases[3].label = "text past the end";
    cases[3].file.Header(1, 0, static_cast<uint32_t>(kSymbolHeaderSize + kSymbolEntrySize), 0);
    // The texts are only 2 bytes long, so offset 50 lies behind the end of the file.
    cases[3].file.Entry(0x2000, 0, 50, 0);
    cases[3].file.Text("a\n");

    for (const auto& c : cases) {
        EXPECT_FALSE(readSymbolFile(writeFile("bad.sym", c.file.bytes).c_str(), false)) << c.label;
        EXPECT_FALSE(symbolFileLoaded()) << c.label;
        EXPECT_EQ(textOf(symbolLookup(0x2000)), "<unknown>") << c.label;
    }
}

// Every address finds the function that starts at or below it, across
// trees of every small size and one large one.
TEST_F(SymbolFile, WrittenTreesFindTheNearestFunctionBelow) {
    for (size_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 31u, 1000u}) {
        std::vector<CSymbolSource> symbols;
        for (size_t i = 0; i < n; ++i) {
            CSymbolSource s;
            // 7919 is a prime larger than every n, so the products modulo n hit each slot from 0
            // to n - 1 once. For n = 5 the slots come as 0, 4, 3, 2, 1.
            s.address = 0x400000 + ((i * 7919) % n) * 0x40;   // any order
            s.name    = "fn" + std::to_string(s.address);
            s.line    = static_cast<uint16_t>(i);
            symbols.push_back(s);
        }
        symbols.push_back(symbols[0]);                         // a duplicate address is kept once
        // The second name shows which of the two is kept: the checks below expect the "fn" name,
        // the one that came first.
        symbols.back().name = "duplicate";
        ASSERT_TRUE(readSymbolFile(writeFile("written.sym", encodeSymbolFile(symbols, 0)).c_str(), false)) << n;

        std::vector<uint64_t> starts;
        for (size_t i = 0; i < n; ++i) starts.push_back(symbols[i].address);
        std::sort(starts.begin(), starts.end());
        for (uint64_t start : starts) {
            // Functions start 0x40 apart, so start + 0x3F is the last address before the next one.
            for (uint64_t a : {start, start + 1, start + 0x3F}) {
                const CSymbolEntry& e = symbolLookup(a);
                ASSERT_EQ(e.address, start) << n << " at " << a;
                ASSERT_EQ(textOf(e), "fn" + std::to_string(start)) << n;
            }
        }
        EXPECT_EQ(symbolLookup(starts.back() + 0x100000).address, starts.back()) << n;
    }
}

TEST_F(SymbolFile, WriterLaysOutTheHeaderAndTreeInPreOrder) {
    std::vector<CSymbolSource> symbols(3);
    symbols[0].address = 0x3000; symbols[0].name = "high";
    symbols[1].address = 0x1000; symbols[1].name = "low";
    symbols[2].address = 0x2000; symbols[2].name = "middle";  symbols[2].line = 20;
    const std::vector<uint8_t> bytes = encodeSymbolFile(symbols, 0x400000);

    CSymbolBytes expected;
    expected.Header(3, 0, static_cast<uint32_t>(kSymbolHeaderSize + 3 * kSymbolEntrySize), 0x400000);
    // Texts are laid out by address while entries are in pre-order, so the root's text is the
    // second: offset 4 after "low\n", and "high" at 11 after the 7 bytes of "middle\n".
    expected.Entry(0x2000, 1, 4, 20);
    expected.Entry(0x1000, 0, 0, 0);
    expected.Entry(0x3000, 0, 11, 0);
    expected.Text("low\nmiddle\nhigh\n");
    // The unused fields are written as 0.
    for (size_t i = 0; i < 3; ++i) {
        // Within an entry, bytes 16 and 17 are the 0xFFFF and bytes 20 to 23 the 0xFFFFFFFF that
        // Entry puts in.
        const size_t at = kSymbolHeaderSize + i * kSymbolEntrySize;
        expected.bytes[at + 16] = expected.bytes[at + 17] = 0;
        for (size_t k = 20; k < 24; ++k) expected.bytes[at + k] = 0;
    }
    expected.bytes[10] = expected.bytes[11] = expected.bytes[12] = expected.bytes[13] = 0;
    EXPECT_EQ(bytes, expected.bytes);
}

TEST_F(SymbolFile, RelocationMovesAddressesIntoTheFileSpace) {
    const uint64_t             load = reinterpret_cast<uintptr_t>(&__executable_start);
    std::vector<CSymbolSource> symbols(2);
    symbols[0].address = 0x401000; symbols[0].name = "first";
    symbols[1].address = 0x402000; symbols[1].name = "second";
    const std::string path = writeFile("moved.sym", encodeSymbolFile(symbols, 0x400000));

    ASSERT_TRUE(readSymbolFile(path.c_str(), true));
    // The relocation is what must be added to a running address to get the file's. The subtraction
    // wraps when the program is loaded above 0x400000, and the cast turns that into the negative
    // difference. load + 0x1800 becomes 0x401800, which lies in "first" at 0x401000.
    EXPECT_EQ(symbolRelocation(), static_cast<int64_t>(0x400000 - load));
    EXPECT_EQ(textOf(symbolLookup(load + 0x1800)), "first");
    EXPECT_EQ(textOf(symbolLookup(load + 0x2004)), "second");

    // Reading again without relocation replaces the loaded file and sets the offset back to 0, so
    // addresses are now taken as the file has them.
    ASSERT_TRUE(readSymbolFile(path.c_str(), false));
    EXPECT_EQ(symbolRelocation(), 0);
    EXPECT_EQ(textOf(symbolLookup(0x402004)), "second");
}

TEST(SymbolListing, KeepsCodeSymbolsAndTheImageBase) {
    const std::string listing =
        "                 U free@GLIBC_2.2.5\n"
        "0000000000000000 r __executable_start\n"
        "0000000000001040 T _start\n"
        "0000000000001100 t frame_dummy\r\n"
        "0000000000001200 W CFoo::Bar(int, char const*) const\n"
        "0000000000004000 D some_data\n"
        "0000000000004100 B some_bss\n"
        "garbage line\n"
        "00000000000012ff w weakFn";
    std::vector<CSymbolSource> out;
    // Starts at 99 so that the 0 expected below must have been written by the parser.
    uint64_t                   imageBase = 99;
    parseSymbolListing(listing, out, imageBase);
    EXPECT_EQ(imageBase, 0u);
    // Kept are the lines of type T, t, W and w. __executable_start is of type r here and gives
    // only the image base. A carriage return is cut off, spaces inside a name stay, and the last
    // line needs no line feed.
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].address, 0x1040u);
    EXPECT_EQ(out[0].name, "_start");
    EXPECT_EQ(out[1].name, "frame_dummy");
    EXPECT_EQ(out[2].name, "CFoo::Bar(int, char const*) const");
    EXPECT_EQ(out[3].address, 0x12FFu);
    EXPECT_EQ(out[3].name, "weakFn");

    parseSymbolListing("0000000000400000 T __executable_start\n", out, imageBase);
    EXPECT_EQ(imageBase, 0x400000u);
}

}  // namespace
