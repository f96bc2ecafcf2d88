/* A private temporary folder per test, removed with everything in it. */
#ifndef TEMP_DIR_H
#define TEMP_DIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

/* Makes a uniquely named folder under the system's temporary directory and deletes it, contents
   included, when the object goes out of scope. Copying is deleted because two owners of one path
   would both remove it. */
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hmi-drivers-XXXXXX").string();
        /* mkdtemp replaces the six X in the buffer itself, so the pattern must be writable. On
           failure m_path stays empty and the destructor removes nothing. */
        char* made = mkdtemp(pattern.data());
        if (made != nullptr) m_path = made;
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    static void write(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::string m_path;
};

#endif /* TEMP_DIR_H */
