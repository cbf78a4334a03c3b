/*
 * Checks the icon, about banner and cursor in the resource folder by reading each file two ways
 * and comparing them. ReadFile, Le and DibImage decode the raw icon directory, BMP header and DIB
 * header fields by byte offset. ReadImage decodes the same files through QImageReader. The icon
 * tests check six images, a 24-bit and a 4-bit one for each size in that order, and that the 4-bit
 * image's transparency matches the 24-bit image's own AND mask pixel for pixel.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSet>

#include <cstdint>

namespace
{

// The QUORVEL_RES_DIR macro must be defined when this file is compiled; every read below joins a
// file name onto it.
const QString kResDir = QStringLiteral(QUORVEL_RES_DIR);

QByteArray ReadFile(const QString& name)
{
    QFile file(kResDir + "/" + name);
    // A missing or unreadable file gives an empty array, which each test catches with an ASSERT
    // before any offset is read.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads `bytes` bytes starting at `at` as a little-endian unsigned value, working from the last
// byte down so each earlier byte lands lower; bytes 0x34 0x12 with bytes 2 give 0x1234.
uint32_t Le(const QByteArray& data, int at, int bytes)
{
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | uint8_t(data.at(at + i));
    return value;
}

// One image of an icon or cursor file as its directory entry and DIB header describe it.
struct CDibImage
{
    // Width and height come from the icon directory entry; m_maskOffset is the file offset of the
    // first AND-mask row.
    int m_width = 0;
    int m_entryHeight = 0;
    int m_dibHeight = 0; // counts the XOR image and the AND mask
    int m_bitCount = 0;
    int m_maskOffset = 0;

    // Qt's reader ignores the AND mask of 24-bit images, so transparency is read here.
    bool Transparent(const QByteArray& file, int x, int y) const
    {
        // Mask rows hold 1 bit per pixel, padded to whole 32-bit words: 16 pixels give
        // (16+31)/32*4 = 4 bytes, 48 give 8.
        const int stride = (m_width + 31) / 32 * 4;
        // DIB rows are stored bottom-up, so image row y is file row height-1-y.
        const int row = m_entryHeight - 1 - y;
        // The leftmost pixel is the byte's top bit; a set bit means transparent.
        return (uint8_t(file.at(m_maskOffset + row * stride + x / 8)) >> (7 - x % 8)) & 1;
    }
};

CDibImage DibImage(const QByteArray& file, int index)
{
    // The directory follows a 6-byte header with 16-byte entries, so image 2's entry starts at 38;
    // the entry's bytes 12 to 15 give where its DIB starts.
    const int entry = 6 + 16 * index;
    const int offset = int(Le(file, entry + 12, 4));
    CDibImage image;
    image.m_width = uint8_t(file.at(entry));
    image.m_entryHeight = uint8_t(file.at(entry + 1));
    // The DIB header's height sits at offset 8 and its bit count at offset 14.
    image.m_dibHeight = int(Le(file, offset + 8, 4));
    image.m_bitCount = int(Le(file, offset + 14, 2));
    // Only depths up to 8 bits carry a palette: 4 bits give 16 entries, 24 bits give none.
    const int colours = image.m_bitCount <= 8 ? 1 << image.m_bitCount : 0;
    const int xorStride = (image.m_width * image.m_bitCount + 31) / 32 * 4;
    // The mask follows the 40-byte header, 4 bytes per palette entry and the XOR rows; for 32
    // pixels at 4 bits the XOR stride is 16, so the mask starts 40+64+512 = 616 bytes in.
    image.m_maskOffset = offset + 40 + 4 * colours + xorStride * image.m_entryHeight;
    return image;
}

// Index 0 reads the first image without a jump; a failed jump returns a null image and leaves
// error untouched.
QImage ReadImage(const QString& name, int index, QString* error = nullptr)
{
    QImageReader reader(kResDir + "/" + name);
    if (index > 0 && !reader.jumpToImage(index))
        return {};
    QImage image = reader.read();
    if (error)
        *error = reader.errorString();
    return image;
}

// The about banner's colour table must equal this list in this order.
const QList<QRgb> kStandard16 = {
    0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080, 0xff008080, 0xffc0c0c0,
    0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00, 0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff,
};

} // namespace

TEST(ResIcon, HoldsEachSizeInTrueColourAndSixteenColours)
{
    struct
    {
        int size;
        int bits;
    } const expected[] = {{16, 24}, {16, 4}, {32, 24}, {32, 4}, {48, 24}, {48, 4}};

    const QByteArray file = ReadFile("quorvel.ico");
    ASSERT_FALSE(file.isEmpty());
    // The header's type field at offset 2 is 1 for an icon.
    EXPECT_EQ(Le(file, 2, 2), 1u) << "type: icon";
    QImageReader reader(kResDir + "/quorvel.ico");
    ASSERT_EQ(reader.imageCount(), int(std::size(expected)));

    for (int i = 0; i < int(std::size(expected)); ++i)
    {
        SCOPED_TRACE(testing::Message() << "image " << i);
        QString error;
        const QImage image = ReadImage("quorvel.ico", i, &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        EXPECT_EQ(image.size(), QSize(expected[i].size, expected[i].size));
        // Checks the depth the Qt reader stores in the image's text under that key.
        EXPECT_EQ(image.text("_q_icoOrigDepth").toInt(), expected[i].bits);

        const CDibImage dib = DibImage(file, i);
        EXPECT_EQ(dib.m_bitCount, expected[i].bits);
        // A 16-pixel image must report a DIB height of 32.
        EXPECT_EQ(dib.m_dibHeight, 2 * expected[i].size);
    }
}

TEST(ResIcon, BothColourDepthsShareOneMaskWithClearCornersAndSolidScreen)
{
    const QByteArray file = ReadFile("quorvel.ico");
    ASSERT_FALSE(file.isEmpty());
    // Steps over the 24-bit images at 0, 2 and 4; i+1 is the 4-bit image of the same size.
    for (int i = 0; i < 6; i += 2)
    {
        const CDibImage trueColour = DibImage(file, i);
        const QImage sixteen = ReadImage("quorvel.ico", i + 1);
        ASSERT_EQ(sixteen.width(), trueColour.m_width);
        const int size = sixteen.width();
        SCOPED_TRACE(testing::Message() << size << " pixels");

        // The top-left corner must be clear and a point at mid-width, a quarter down, opaque.
        EXPECT_EQ(qAlpha(sixteen.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(sixteen.pixel(size / 2, size / 4)), 255);
        // Counts pixels where the 24-bit mask says transparent but the 4-bit image is opaque, or
        // the reverse.
        int differing = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                differing +=
                    trueColour.Transparent(file, x, y) != (qAlpha(sixteen.pixel(x, y)) == 0);
        EXPECT_EQ(differing, 0);
    }
}

TEST(ResAbout, IsA16ColourBannerWithTheStandardPalette)
{
    const QByteArray file = ReadFile("about.bmp");
    // 54 bytes is the 14-byte file header plus the 40-byte info header.
    ASSERT_GE(file.size(), 54);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    // Offset 28 holds the bits per pixel and offset 30 the compression, 0 meaning uncompressed.
    EXPECT_EQ(Le(file, 28, 2), 4u) << "bits per pixel";
    EXPECT_EQ(Le(file, 30, 4), 0u) << "compression";

    QString error;
    const QImage image = ReadImage("about.bmp", 0, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(220, 104));
    EXPECT_EQ(image.colorTable(), kStandard16);

    // Mostly white, with lettering in red, blue and black.
    QHash<QRgb, int> used;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++used[image.pixel(x, y)];
    // The 220 by 104 banner has 22880 pixels, so more than 17160 must be white.
    EXPECT_GT(used.value(0xffffffff), image.width() * image.height() * 3 / 4);
    for (QRgb colour : {0xffff0000, 0xff0000ff, 0xff000000})
        EXPECT_GT(used.value(colour), 0) << std::hex << colour;
}

TEST(ResCursor, IsAMonochromeHandWhoseHotSpotIsOnTheFingertip)
{
    const QByteArray file = ReadFile("linkhand.cur");
    ASSERT_FALSE(file.isEmpty());
    // Type 2 marks a cursor; the file must hold one image.
    EXPECT_EQ(Le(file, 2, 2), 2u) << "type: cursor";
    EXPECT_EQ(Le(file, 4, 2), 1u) << "images";
    // In a cursor's directory entry, bytes 4 and 6 hold the hot spot's x and y.
    const int hotX = int(Le(file, 6 + 4, 2));
    const int hotY = int(Le(file, 6 + 6, 2));
    EXPECT_EQ(hotX, 1);
    EXPECT_EQ(hotY, 1);
    EXPECT_EQ(DibImage(file, 0).m_bitCount, 1);

    QString error;
    const QImage image = ReadImage("linkhand.cur", 0, &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(32, 32));

    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(qAlpha(image.pixel(x, y)) == 0 ? 0u : image.pixel(x, y));
    EXPECT_EQ(colours, (QSet<QRgb>{0u, 0xff000000, 0xffffffff}));

    // The click lands on the hand, and the hand keeps to the cell's upper-left part.
    EXPECT_NE(qAlpha(image.pixel(hotX, hotY)), 0);
    // Counts opaque pixels in the last 8 columns or the last 8 rows.
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            outside += (x >= 24 || y >= 24) && qAlpha(image.pixel(x, y)) != 0;
    EXPECT_EQ(outside, 0);
}
