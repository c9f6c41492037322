#include "CliFixtures.h"

#include "cli/RunCli.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fm::test {

CliResult RunTool(const std::vector<std::string>& args)
{
    std::ostringstream out;
    std::ostringstream err;
    CliResult result;
    result.code = RunCli(args, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

QImage UniformImage(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QImage HorizontalGradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // Integer steps spread evenly over 0 to 255, e.g. width 4 gives 0, 85, 170, 255; a
        // one-column image is black, which also avoids dividing by zero.
        const int grey = width > 1 ? x * 255 / (width - 1) : 0;
        for (int y = 0; y < height; ++y)
            image.setPixel(x, y, qRgb(grey, grey, grey));
    }
    return image;
}

Scratch::Scratch()
{
    EXPECT_TRUE(m_dir.isValid());
}

std::string Scratch::Path(const std::string& name) const
{
    return m_dir.filePath(QString::fromStdString(name)).toStdString();
}

std::string Scratch::SavePng(const std::string& name, const QImage& image) const
{
    const std::string path = Path(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG")) << path;
    return path;
}

std::string Scratch::WriteText(const std::string& name, const std::string& text) const
{
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

CsvRows ParseCsv(const std::string& text)
{
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_TRUE(!text.empty() && text.back() == '\n');
    CsvRows rows;
    std::istringstream lines(text);
    std::string line;
    // The required final newline means getline yields no empty last row; empty cells stay, so
    // "a,,b" gives three cells and "x," gives "x" and "".
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
            cells.push_back(line.substr(start, comma - start));
        cells.push_back(line.substr(start));
        rows.push_back(std::move(cells));
    }
    return rows;
}

double ToDouble(const std::string& text)
{
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "1.5x" fails the test, though the value parsed so far is
    // still returned.
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << text;
    return value;
}

} // namespace fm::test
