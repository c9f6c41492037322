/*
 * Builds the broken, odd and oversized picture files used to test how inputs are refused. Small
 * encoders write GIF and TIFF bytes by hand so that headers can claim sizes the data does not
 * hold. BadPictureFiles lists each case with a lambda that makes its bytes only when called,
 * CreateBadPictureFile writes one case to disk, and AsUnprivilegedUser lets a test running as root
 * still be denied the unreadable file.
 */
#include "BadPictureFiles.h"

#include "PictureBytes.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <random>
#include <unistd.h>

namespace fmtest {

namespace {

QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Channel values stay in range for the 64 x 48 used below: at most 252 red, 235 green and 220
    // blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 5, (x + y) * 2));
    return image;
}

void Append16(QByteArray& bytes, quint16 value)
{
    char little[2];
    qToLittleEndian(value, little);
    bytes.append(little, 2);
}

void Append32(QByteArray& bytes, quint32 value)
{
    char little[4];
    qToLittleEndian(value, little);
    bytes.append(little, 4);
}

// A GIF of the size with a two-colour palette and one pixel of LZW data.
QByteArray Gif(quint16 width, quint16 height)
{
    QByteArray bytes("GIF89a");
    Append16(bytes, width);
    Append16(bytes, height);
    bytes.append("\x80\x00\x00", 3); // global colour table of 2 entries
    bytes.append("\xff\x00\x00\x00\x00\xff", 6);
    // An image block placed at the origin with the full width and height.
    bytes.append(char(0x2C));
    Append16(bytes, 0);
    Append16(bytes, 0);
    Append16(bytes, width);
    Append16(bytes, height);
    bytes.append(char(0));
    bytes.append("\x02\x02\x44\x01\x00\x3B", 6); // code size 2, clear, 0, end; trailer
    return bytes;
}

// An uncompressed 8-bit grey TIFF of the size whose one strip holds `stored` bytes.
QByteArray Tiff(quint32 width, quint32 height, quint32 stored)
{
    // A little-endian header whose IFD starts at byte 8; ten 12-byte entries follow, then a zero
    // next-IFD offset, so the strip begins at 8 + 2 + 120 + 4 = 134, the offset written in the
    // entries.
    QByteArray bytes("II*\0", 4);
    Append32(bytes, 8);
    const struct {
        quint16 tag;
        quint16 type;
        quint32 value;
    } entries[] = {
        {256, 4, width}, {257, 4, height}, {258, 3, 8},
        {259, 3, 1},     {262, 3, 1},      {273, 4, 8 + 2 + 10 * 12 + 4},
        {277, 3, 1},     {278, 4, height}, {279, 4, stored},
        {284, 3, 1},
    };
    Append16(bytes, quint16(std::size(entries)));
    for (const auto& entry : entries) {
        Append16(bytes, entry.tag);
        Append16(bytes, entry.type);
        Append32(bytes, 1);
        // Each entry has a count of 1; a 16-bit value fills the first two bytes of the 4-byte
        // field and is padded with zeros.
        if (entry.type == 3) {
            Append16(bytes, quint16(entry.value));
            Append16(bytes, 0);
        } else {
            Append32(bytes, entry.value);
        }
    }
    Append32(bytes, 0);
    // At most 4096 bytes are stored, so the giant case claims far more pixels than the file holds.
    bytes.append(QByteArray(int(std::min<quint32>(stored, 4096)), '\x80'));
    return bytes;
}

QByteArray RandomBytes(unsigned seed)
{
    // A fixed seed gives the same 8192 bytes every run; the .wmf and .emf cases use different
    // seeds.
    std::mt19937 random(seed);
    QByteArray bytes(8192, '\0');
    for (char& byte : bytes)
        byte = char(random() & 0xFF);
    return bytes;
}

} // namespace

QImage SixteenBitPicture()
{
    QImage image(3, 2, QImage::Format_RGBX64);
    const QRgba64 pixels[] = {QRgba64::fromRgba64(0xFF00, 0x0000, 0x0000, 0xFFFF),
                              QRgba64::fromRgba64(0x0000, 0xFFFF, 0x0000, 0xFFFF),
                              QRgba64::fromRgba64(0x0000, 0x0000, 0xFFFF, 0xFFFF),
                              QRgba64::fromRgba64(0x8000, 0x4000, 0x2000, 0xFFFF),
                              QRgba64::fromRgba64(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF),
                              QRgba64::fromRgba64(0x1234, 0x5678, 0x9ABC, 0xFFFF)};
    for (int i = 0; i < 6; ++i)
        image.setPixelColor(i % 3, i / 3, QColor::fromRgba64(pixels[i]));
    return image;
}

const std::vector<BadPictureFile>& BadPictureFiles()
{
    using Kind = BadPictureFile::Kind;
    // Built once on first use; the Directory case has no byte maker. TruncatedGif keeps 30 of
    // Gif's 35 bytes, ending one byte into the image data.
    static const std::vector<BadPictureFile> files = {
        {"Empty", "leer.png", Kind::File, [] { return QByteArray(); }},
        {"Directory", "ordner.jpg", Kind::Directory, {}},
        {"Unreadable", "gesperrt.png", Kind::Unreadable, [] { return Encode(Pattern(8, 6), "PNG"); }},
        {"TruncatedJpeg", "halb.jpg", Kind::File, [] { return FirstHalf(Encode(Pattern(64, 48), "JPEG")); }},
        {"TruncatedPng", "halb.png", Kind::File, [] { return FirstHalf(Encode(Pattern(64, 48), "PNG")); }},
        {"TruncatedGif", "halb.gif", Kind::File, [] { return Gif(64, 48).left(30); }},
        {"TruncatedTiff", "halb.tif", Kind::File, [] { return FirstHalf(Tiff(64, 48, 64 * 48)); }},
        {"TruncatedBmp", "halb.bmp", Kind::File, [] { return FirstHalf(Encode(Pattern(64, 48), "BMP")); }},
        {"TextNamedJpeg", "text.jpg", Kind::File, [] { return QByteArray("Dies ist kein Bild.\r\n"); }},
        {"RandomWmf", "zufall.wmf", Kind::File, [] { return RandomBytes(1); }},
        {"RandomEmf", "zufall.emf", Kind::File, [] { return RandomBytes(2); }},
        {"GiantPng", "riesig.png", Kind::File, [] { return PngClaiming(100000, 100000); }},
        {"GiantTiff", "riesig.tif", Kind::File, [] { return Tiff(100000, 100000, 4096); }},
        {"GiantGif", "riesig.gif", Kind::File, [] { return Gif(65535, 65535); }},
        {"SixteenBitPng", "tief.png", Kind::File, [] { return Encode(SixteenBitPicture(), "PNG"); }},
        {"LargePicture", "gross.png", Kind::File,
         [] {
             QImage image(kLargeWidth, kLargeHeight, QImage::Format_RGB32);
             image.fill(QColor(10, 20, 30));
             image.setPixel(kLargeWidth - 1, kLargeHeight - 1, qRgb(255, 255, 255));
             return Encode(image, "PNG");
         }},
    };
    return files;
}

QString CreateBadPictureFile(const QString& folder, const BadPictureFile& file)
{
    const QString path = QDir(folder).filePath(file.fileName);
    if (file.kind == BadPictureFile::Kind::Directory) {
        QDir(folder).mkdir(file.fileName);
        return path;
    }
    QFile out(path);
    // If the file cannot be opened nothing is written and the path is still returned; permissions
    // are cleared only after closing, so the write itself succeeds.
    if (out.open(QIODevice::WriteOnly))
        out.write(file.bytes());
    out.close();
    if (file.kind == BadPictureFile::Kind::Unreadable)
        out.setPermissions(QFileDevice::Permissions());
    return path;
}

bool AsUnprivilegedUser(const std::function<void()>& action)
{
    const bool root = ::geteuid() == 0;
    // Only a root process switches users, and if that fails the action is not run. If switching
    // back fails, false comes after the action has run; without root the action runs directly and
    // true is returned.
    if (root && ::seteuid(65534) != 0)
        return false;
    action();
    if (root && ::seteuid(0) != 0)
        return false;
    return true;
}

} // namespace fmtest
