#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace fmtest {

// Files that the picture command and the command line meet in the wild, made in the test.
struct BadPictureFile {
    enum class Kind { File, Directory, Unreadable };
    std::string label; // names the case in test output
    QString fileName;
    Kind kind = Kind::File;
    std::function<QByteArray()> bytes; // for File and Unreadable
};

// Empty, a folder, unreadable, truncated JPEG/PNG/GIF/TIFF/BMP, text named .jpg, random bytes named
// .wmf and .emf, headers claiming giant sizes, a 16-bit PNG and a large valid picture.
const std::vector<BadPictureFile>& BadPictureFiles();

// Creates the case in the folder and returns its path. An unreadable file is created normally; read it
// through AsUnprivilegedUser, since root reads every file.
QString CreateBadPictureFile(const QString& folder, const BadPictureFile& file);

// Runs the action as the user nobody when running as root (the folder must then be private to root, as
// a QTemporaryDir is); false when that is not possible.
bool AsUnprivilegedUser(const std::function<void()>& action);

// The large valid picture: uniform (10, 20, 30) with a white pixel at (11999, 7999).
inline constexpr int kLargeWidth = 12000;
inline constexpr int kLargeHeight = 8000;
// The 16-bit PNG: 3 x 2, its pixels as 16-bit values whose high bytes are these.
QImage SixteenBitPicture();

} // namespace fmtest
