#include "ToolProcess.h"

#include <algorithm>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fmbench {

QImage SpectrumPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t noise = 99;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const int band = 255 - std::min(255, std::abs(y - height / 2) / 4);
        for (int x = 0; x < image.width(); ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int grain = static_cast<int>(noise >> 29);
            const int hue = x * 6 * 256 / image.width();
            const int r = std::clamp(band * std::max(0, 512 - std::abs(hue - 256)) / 512 + grain, 0, 255);
            const int g = std::clamp(band * std::max(0, 512 - std::abs(hue - 768)) / 512 + grain, 0, 255);
            const int b = std::clamp(band * std::max(0, 512 - std::abs(hue - 1280)) / 512 + grain, 0, 255);
            row[x] = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
        }
    }
    return image;
}

bool RunTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace fmbench
