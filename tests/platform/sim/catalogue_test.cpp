// The catalogue grammar: what it reads and the line it blames.
#include "kvsim_catalogue.h"

#include <gtest/gtest.h>
#include <temp_root.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(Catalogue, ReadsDevicesAttributesAndInformationBlocks) {
    // Covers a full-line comment, a trailing comment, an empty line, a decimal and a hexadecimal
    // handle, and information split over two statements.
    const char *text = "# boards\n"
                       "device vcxxB1 1 vcbd infosize=968 channels=4   # trailing comment\n"
                       "\n"
                       "device vcxxB1C1 0x10 vcch board=vcxxB1\n"
                       "info vcxxB1C1 0011 22\n"
                       "info vcxxB1C1 33\n";
    kvsim::Catalogue cat;
    std::string err;
    ASSERT_TRUE(kvsim::parse_catalogue(text, "t.cat", "", cat, &err)) << err;
    ASSERT_EQ(cat.devices.size(), 2u);
    const auto &b = cat.devices[0];
    EXPECT_EQ(b.name, "vcxxB1");
    EXPECT_EQ(b.handle, 1u);
    EXPECT_EQ(b.kind, "vcbd");
    // infosize with no info statement gives a block of that many zero bytes.
    EXPECT_EQ(b.info, kvsim::Bytes(968, 0));
    EXPECT_EQ(b.attr_long("channels"), 4);
    EXPECT_EQ(b.attr("missing", "d"), "d");
    const auto &c = cat.devices[1];
    EXPECT_EQ(c.handle, 16u);
    // Spaces between hex groups do not matter, and a second info statement for the same device
    // appends: 00 11 22 from the first, then 33.
    EXPECT_EQ(c.info, (kvsim::Bytes{0x00, 0x11, 0x22, 0x33}));
    EXPECT_EQ(c.attr("board"), "vcxxB1");
}

TEST(Catalogue, InformationFromAFileNextToTheCatalogue) {
    kvrn::test::TempRoot root("kvsim-cat");
    std::string dir = root.str();
    { std::ofstream(dir + "/b.info", std::ios::binary) << std::string("\x01\x02\x03", 3); }
    { std::ofstream(dir + "/c.cat") << "device x 3 vcbd infosize=5\ninfofile x b.info\n"; }
    // Both files were written by streams that closed at the end of their blocks, so their contents
    // are on disk before the load.
    kvsim::Catalogue cat;
    std::string err;
    ASSERT_TRUE(kvsim::load_catalogue(dir + "/c.cat", cat, &err)) << err;
    // The name b.info is resolved against the catalogue's folder. Its 3 bytes fill the start of
    // the 5-byte block and the rest stays zero.
    EXPECT_EQ(cat.devices.at(0).info, (kvsim::Bytes{1, 2, 3, 0, 0}));
}

TEST(Catalogue, ErrorsNameTheLine) {
    struct Case {
        const char *text;
        const char *where;
    } cases[] = {
        {"device a 1\n", "t.cat:1:"},
        {"device a 1 vcch\ndevice a 2 vcch\n", "t.cat:2: device \"a\" named twice"},
        {"device a 1 vcch\ndevice b 1 vcch\n", "t.cat:2: handle 1 given twice"},
        {"device a -1 vcch\n", "t.cat:1: bad handle"},
        {"device a 0xFFFFFFFF vcch\n", "t.cat:1: bad handle"},
        {"device a 4294967296 vcch\n", "t.cat:1: bad handle"},
        {"device a 1 VCCH\n", "t.cat:1: bad kind"},
        {"device aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa 1 vcch\n", "t.cat:1: bad device name"},
        {"device a 1 vcch novalue\n", "t.cat:1: expected key=value"},
        {"device a 1 vcch infosize=x\n", "t.cat:1: bad infosize"},
        {"info a 00\n", "t.cat:1: no device"},
        {"device a 1 vcch\ninfo a 0\n", "t.cat:2: bad hex"},
        {"device a 1 vcch\ninfo a zz\n", "t.cat:2: bad hex"},
        {"device a 1 vcch\ninfofile a /nonexistent/file\n", "t.cat:2: cannot read"},
        {"boards\n", "t.cat:1: unknown statement"},
        // A node becomes a socket in the driver's folder: never a path.
        {"device a 1 tkbd node=../x\n", "t.cat:1: bad node name"},
        {"device a 1 tkbd node=x/y\n", "t.cat:1: bad node name"},
        {"device a 1 tkbd node=..\n", "t.cat:1: bad node name"},
        {"device a 1 tkbd node=\n", "t.cat:1: bad node name"},
        {"device a 1 tkbd node=kvln\n", "t.cat:1: node \"kvln\" already served"},
        {"device a 1 tkbd node=n\ndevice b 2 tkts node=n\n", "t.cat:2: node \"n\" already served"},
    };
    for (const auto &c : cases) {
        kvsim::Catalogue cat;
        // One device is put in beforehand, so a size still at 1 shows that the failed parse
        // neither cleared the list nor added the devices it had read before the bad line.
        cat.devices.push_back({});  // a failed parse leaves the output alone
        std::string err;
        EXPECT_FALSE(kvsim::parse_catalogue(c.text, "t.cat", "", cat, &err)) << c.text;
        EXPECT_NE(err.find(c.where), std::string::npos) << c.text << " -> " << err;
        EXPECT_EQ(cat.devices.size(), 1u);
    }
}

TEST(Catalogue, SampleCatalogueLoads) {
    kvsim::Catalogue cat;
    std::string err;
    ASSERT_TRUE(kvsim::load_catalogue(SAMPLE_CATALOGUE, cat, &err)) << err;
    EXPECT_GE(cat.devices.size(), 2u);
    for (const auto &d : cat.devices)
        if (d.kind == "vcch" || d.kind == "vcbd") {
            // Devices of these two kinds must carry a block of exactly 968 bytes; other kinds are
            // not checked.
            EXPECT_EQ(d.info.size(), 968u) << d.name;
        }
}

}  // namespace
