#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fm::test {

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(std::string_view name) const { return m_path + '/' + std::string(name); }
    // Names of the entries, sorted.
    std::vector<std::string> entries() const;

private:
    std::string m_path;
};

void writeBytes(const std::string& path, std::string_view bytes);
std::string readBytes(const std::string& path);
bool exists(const std::string& path);
// Permission bits do not stop root.
bool runningAsRoot();

} // namespace fm::test
